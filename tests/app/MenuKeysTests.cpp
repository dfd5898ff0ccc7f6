// The desktop keys on the menu: Enter plays from the main panel only, never
// past the consent panel, the rate prompt or the exit panel; a click away
// from the buttons does nothing.
#include "DesktopControls.h"
#include "ui/menu/CoppaPanel.h"
#include "uimenu/MenuFixture.h"

using namespace holdout;
using eng::InputEvent;
using eng::InputEventKind;

namespace {

class MenuKeys : public testing_support::MenuFixture {
 protected:
  MenuKeys() { world.RegisterScene(Manager::SCENE_GAME, [](eng::World&) {}); }
  void Enter() {
    InputEvent e;
    e.kind = InputEventKind::KeyDown;
    e.key = eng::Key::Enter;
    controls.Handle(world, e);
    Step();
  }
  app::DesktopControls controls;
};

TEST_F(MenuKeys, EnterPlaysOnlyFromTheMainPanel) {
  Start(std::nullopt);
  Enter();  // the consent panel and the rate prompt show
  EXPECT_EQ(world.CurrentScene(), Manager::SCENE_MENU);
  Tap(CentreOf("Accept"));
  Enter();  // the rate prompt still shows
  EXPECT_EQ(world.CurrentScene(), Manager::SCENE_MENU);
  Tap(CentreOf("RateNo"));
  Back();
  Enter();  // the exit panel
  EXPECT_EQ(world.CurrentScene(), Manager::SCENE_MENU);
  Back();
  InputEvent click;
  click.kind = InputEventKind::MouseDown;
  click.button = eng::MouseButton::Left;
  click.position = eng::Vec2(640, 690);  // the sky above the title
  controls.Handle(world, click);
  Step();
  EXPECT_EQ(world.CurrentScene(), Manager::SCENE_MENU);
  Enter();
  Step();
  EXPECT_EQ(world.CurrentScene(), Manager::SCENE_GAME);
  ASSERT_EQ(analytics->events.size(), 1u) << "through the menu's own play: game_start sent once";
}

}  // namespace
