// The desktop bindings on the real game scene: each key, button and wheel
// reaches the game operation the controls list promises, only while the
// player lives; the captured pointer's motion aims by the drag path, the
// same turn at any frame rate; the pointer is captured only while playing;
// at game over Enter starts a new game; the controls hint shows once.
#include <gtest/gtest.h>

#include "ControlsHint.h"
#include "DesktopControls.h"
#include "app/Manager.h"
#include "content/Content.h"
#include "engine/audio/AudioSystem.h"
#include "gameplay/GameLogic.h"
#include "player/FPSController.h"
#include "ui/game/GUIGameLogic.h"
#include "support/ReadyRifleFixture.h"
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

// A mouse event with the pointer captured, as the window sends it while playing.
InputEvent Captured(InputEvent e) {
  e.captured = true;
  return e;
}
InputEvent Motion(eng::Vec2 pixels) {
  InputEvent e;
  e.kind = InputEventKind::MouseMove;
  e.captured = true;
  e.motion = pixels;
  return e;
}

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

class Desktop : public testing_support::ReadyRifleFixture {
 protected:
  void Send(const InputEvent& e) {
    controls.Handle(world, e);
    Step(1);
  }
  // Sends `e` once the rifle has cycled and any bullet camera has handed the
  // view back; true when a shot left.
  bool Fires(const InputEvent& e) {
    for (int f = 0; f < 3000; ++f) {
      const auto& clock = world.GetClock();
      if (clock.timeScale == 1 && gun->gunState == 0 && gun->AmmoIn > 0 && clock.time > gun->timefire + gun->FireRate + 0.5) break;
      Step(1);
    }
    const float before = gun->timefire;
    Send(e);
    return gun->timefire != before;
  }
  float Width() { return static_cast<float>(world.GetScreen().width); }

  app::DesktopControls controls;
};

TEST_F(Desktop, SpaceOrACapturedClickFiresAndAFreeClickIsTheInterfaces) {
  EXPECT_TRUE(Fires(KeyEvent(Key::Space)));
  EXPECT_TRUE(Fires(Captured(Click(MouseButton::Left, 10))));
  EXPECT_FALSE(Fires(Click(MouseButton::Left, Width() * 0.75f))) << "a free pointer is a finger: only buttons fire";
  EXPECT_FALSE(Fires(Click(MouseButton::Left, Width() * 0.25f)));
  InputEvent held = KeyEvent(Key::Space);
  held.repeat = true;
  EXPECT_FALSE(Fires(held)) << "a held key's repeats do not fire";
}

// The same hand movement, sent as the mouse reports it at 60 and at 30 frames
// a second, turns the view by the same angle: the one the drag path promises.
TEST_F(Desktop, CapturedMouseMotionTurnsTheSameAtAnyFrameRate) {
  FPSController* aim = gun->FPSmotor.Get();
  ASSERT_NE(aim, nullptr);
  const float perPixel = aim->sensitivityX * aim->sensitivityXMult * look::kDragDegreesPerPixel *
                         app::DesktopControls::kMouseDragScale;
  float turned[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    const int fps = pass == 0 ? 60 : 30;
    const float start = aim->RotationX();
    for (int f = 0; f < fps / 2; ++f) {  // half a second of a steady sweep, 240 pixels in all
      controls.Handle(world, Motion({480.0f / static_cast<float>(fps) * 0.5f, 0}));
      controls.Handle(world, Motion({480.0f / static_cast<float>(fps) * 0.5f, 0}));
      Step(1, 1.0f / static_cast<float>(fps));
    }
    Step(fps, 1.0f / static_cast<float>(fps));  // the glide settles
    turned[pass] = aim->RotationX() - start;
  }
  EXPECT_NEAR(turned[0], 240 * perPixel, 0.01f);
  EXPECT_NEAR(turned[1], turned[0], 0.01f);
  Send(Motion({0, 60}));
  Step(30);
  EXPECT_LT(aim->RotationY(), 0) << "moving the mouse towards the user lowers the view";
}

TEST_F(Desktop, ThePointerIsCapturedOnlyWhilePlaying) {
  app::DesktopControls drag(false);
  EXPECT_TRUE(controls.WantsPointer(world));
  EXPECT_FALSE(drag.WantsPointer(world)) << "--aim drag keeps the mouse a finger";
  GUIGameLogic* screen = world.FindFirst<GUIGameLogic>();
  ASSERT_NE(screen, nullptr);
  screen->Pause();
  Step(1);
  EXPECT_FALSE(controls.WantsPointer(world)) << "the pause panel needs the pointer";
  screen->Resume();
  Step(1);
  EXPECT_TRUE(controls.WantsPointer(world));
  logic->OnDeadPlayer();
  Step(1);
  EXPECT_FALSE(controls.WantsPointer(world)) << "the game-over panel needs the pointer";
}

TEST_F(Desktop, TheControlsHintShowsOnTheFirstGameOnly) {
  controls.BeforeFrame(world);
  Step(1);
  Object* hint = world.FindByName("ControlsHint");
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(world.Store().GetInt(app::ControlsHint::KEY_SHOWN), 1);
  StepSeconds(app::ControlsHint::kFadeIn + app::ControlsHint::kHold + app::ControlsHint::kFadeOut + 0.5);
  EXPECT_EQ(world.FindByName("ControlsHint"), nullptr) << "it fades out and goes";
  world.LoadScene(Manager::SCENE_GAME);
  Step(2);
  controls.BeforeFrame(world);
  Step(1);
  EXPECT_EQ(world.FindByName("ControlsHint"), nullptr) << "seen once, never again on this data folder";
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
  Send(Click(MouseButton::Left, 20, 20));
  EXPECT_EQ(world.FindFirst<GameLogic>(), logic) << "a click away from the panel's buttons does nothing";
  Send(KeyEvent(Key::Enter));
  Step(1);
  GameLogic* fresh = world.FindFirst<GameLogic>();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, logic);
  EXPECT_TRUE(fresh->isAlive);
  EXPECT_EQ(world.CurrentScene(), Manager::SCENE_GAME);
}

}  // namespace
