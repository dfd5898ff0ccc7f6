// The desktop bindings on the real game scene: each key, button and wheel
// reaches the game operation the controls list promises, only while the
// player lives; at game over Enter starts a new game.
#include <gtest/gtest.h>

#include "DesktopControls.h"
#include "app/Manager.h"
#include "content/Content.h"
#include "engine/audio/AudioSystem.h"
#include "gameplay/GameLogic.h"
#include "player/FPSController.h"
#include "support/GameFixture.h"
#include "support/InputEvents.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"

using namespace holdout;
using eng::InputEvent;
using eng::InputEventKind;
using eng::Key;
using eng::MouseButton;

namespace {

using testing_support::Click;
using testing_support::KeyEvent;

// Feeds single input events to the desktop bindings and reads the outcome from the rifle, the look
// controller and the game logic of a running game scene. SetUp loads the scene and lets the rifle
// get ready; Send then passes one event and runs a frame, and Fires adds a wait for the rifle
// before it and a check for a shot after it. Wheel builds the scroll event, with positive notches
// meaning away from the user.
InputEvent Wheel(float notches) {
  InputEvent e;
  e.kind = InputEventKind::Wheel;
  e.wheel = notches;
  return e;
}

// The logic and gun pointers are taken once in SetUp and belong to the scene loaded there, so they
// must not be followed after a new game has replaced it.
class Desktop : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    eng::AudioSystem::DisableDevice();
    content::RegisterScenes(world);
    content::StartAt(world, Manager::SCENE_GAME);
    Step(60);  // the rifle is raised and ready
    logic = world.FindFirst<GameLogic>();
    ASSERT_NE(logic, nullptr);
    GunHandle* handle = world.FindByTag(Manager::TAG_PLAYER)->Get<GunHandle>();
    ASSERT_NE(handle, nullptr);
    gun = handle->CurrentGun.Get();
    ASSERT_NE(gun, nullptr);
  }
  void Send(const InputEvent& e) {
    controls.Handle(world, e);
    Step(1);
  }
  // Sends `e` once the rifle has cycled and any bullet camera has handed the
  // view back; true when a shot left.
  bool Fires(const InputEvent& e) {
    // The limit keeps a rifle that never becomes ready from hanging the test; the event is then
    // sent anyway, and the caller's expectation decides.
    for (int f = 0; f < 3000; ++f) {
      const auto& clock = world.GetClock();
      // Ready means normal time speed, an idle gun, a loaded round, and the fire interval passed
      // with half a second to spare. Without this wait, a refused shot could be put down to the
      // binding when the rifle was merely cycling.
      if (clock.timeScale == 1 && gun->gunState == 0 && gun->AmmoIn > 0 && clock.time > gun->timefire + gun->FireRate + 0.5) break;
      Step(1);
    }
    // A shot is recognised by the change it makes to timefire.
    const float before = gun->timefire;
    Send(e);
    return gun->timefire != before;
  }
  float Width() { return static_cast<float>(world.GetScreen().width); }

  app::DesktopControls controls;
  GameLogic* logic = nullptr;
  Gun* gun = nullptr;
};

TEST_F(Desktop, SpaceOrAClickOnTheRightHalfFiresAndTheLeftHalfOnlyAims) {
  EXPECT_TRUE(Fires(KeyEvent(Key::Space)));
  EXPECT_TRUE(Fires(Click(MouseButton::Left, Width() * 0.75f)));
  EXPECT_FALSE(Fires(Click(MouseButton::Left, Width() * 0.25f))) << "the left half is the aiming drag";
  // This point lies in the right half, where a click would otherwise fire.
  EXPECT_FALSE(Fires(Click(MouseButton::Left, Width() - 20, world.GetScreen().height - 20)))
      << "a click on the HUD's pause button is the button's alone";
  InputEvent held = KeyEvent(Key::Space);
  held.repeat = true;
  EXPECT_FALSE(Fires(held)) << "a held key's repeats do not fire";
}

TEST_F(Desktop, RightClickOrZRaisesAndLowersTheScopeAndTheWheelStepsItsZoom) {
  ASSERT_FALSE(gun->Zooming);
  Send(Click(MouseButton::Right, 10));
  EXPECT_TRUE(gun->Zooming);
  // A smaller zoom value means a stronger magnification: it runs from 30 at the widest down to 5.
  const float wide = gun->zoom;
  Send(Wheel(1));
  EXPECT_LT(gun->zoom, wide) << "the wheel away from the user magnifies";
  for (int i = 0; i < 20; ++i) Send(Wheel(1));
  EXPECT_FLOAT_EQ(gun->zoom, 5.0f) << "the magnification stops at its strongest";
  // One event of 40 notches overshoots the range, so this checks the clamp at the wide end.
  Send(Wheel(-40));
  EXPECT_FLOAT_EQ(gun->zoom, 30.0f);
  Send(KeyEvent(Key::Z));
  EXPECT_FALSE(gun->Zooming);
}

TEST_F(Desktop, ShiftHeldHoldsTheBreath) {
  FPSController* motor = gun->FPSmotor.Get();
  ASSERT_NE(motor, nullptr);
  Send(KeyEvent(Key::LeftShift));
  // The target is 0 while the breath is held and 1 once the key is released.
  EXPECT_FLOAT_EQ(motor->BreathHolderValTarget(), 0.0f);
  Send(KeyEvent(Key::LeftShift, false));
  EXPECT_FLOAT_EQ(motor->BreathHolderValTarget(), 1.0f);
}

TEST_F(Desktop, AtGameOverTheRifleIsIdleAndEnterStartsANewGame) {
  logic->OnDeadPlayer();
  Send(KeyEvent(Key::Z));
  EXPECT_FALSE(gun->Zooming) << "no scope for the dead";
  Send(KeyEvent(Key::Enter));
  // The new scene is in place only after a further frame, so the fresh GameLogic is looked up
  // after this step.
  Step(1);
  GameLogic* fresh = world.FindFirst<GameLogic>();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, logic);
  EXPECT_TRUE(fresh->isAlive);
  EXPECT_EQ(world.CurrentScene(), Manager::SCENE_GAME);
}

}  // namespace
