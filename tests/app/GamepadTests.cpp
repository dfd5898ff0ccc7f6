// The game controller: the stick's look curve; SDL's game-controller layer
// read through a virtual pad (no window needed); the bindings on the real
// game scene (aim, fire, scope, zoom, breath, pause, back) and the d-pad's
// focus on the panels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <set>

#include "GamepadControls.h"
#include "app/Manager.h"
#include "content/Content.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backend/Gamepad.h"
#include "gameplay/GameLogic.h"
#include "player/FPSController.h"
#include "support/ReadyRifleFixture.h"
#include "ui/game/GUIGameLogic.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"

using namespace holdout;
using eng::GamepadState;
using eng::PadButton;
using eng::Vec2;

namespace {

struct StickCase {
  Vec2 stick;
  float edgeSeconds;
  Vec2 rate;  // with the default response: dead zone 0.15, square curve, 2 at a full push
};

TEST(GamepadStick, TheLookRateFollowsTheDeadZoneTheCurveAndTheEdgeRamp) {
  const float mid = (0.575f - 0.15f) / 0.85f;  // half way out of the dead zone
  const StickCase cases[] = {
      {Vec2(0.1f, 0.1f), 0, Vec2(0)},                  // rest noise inside the radial dead zone
      {Vec2(0.15f, 0), 0, Vec2(0)},                    // the dead zone's edge
      {Vec2(0.575f, 0), 0, Vec2(mid * mid * 2, 0)},   // the curve: fine aim near the centre
      {Vec2(1, 0), 0, Vec2(2, 0)},                    // a full push
      {Vec2(0, -1), 0, Vec2(0, -2)},                  // up is negative, as the look rate's y is
      {Vec2(1, 0), 0.25f, Vec2(2 * 1.375f, 0)},       // half way up the edge ramp
      {Vec2(1, 0), 2.0f, Vec2(2 * 1.75f, 0)},         // the ramp tops out
      {Vec2(1, 1), 0, Vec2(2 / std::sqrt(2.0f))},     // past the rim: capped, along the stick
  };
  for (const StickCase& c : cases) {
    const Vec2 got = app::StickLook(c.stick, c.edgeSeconds);
    EXPECT_NEAR(got.x, c.rate.x, 1e-4f) << c.stick.x << ", " << c.stick.y << " held " << c.edgeSeconds;
    EXPECT_NEAR(got.y, c.rate.y, 1e-4f) << c.stick.x << ", " << c.stick.y << " held " << c.edgeSeconds;
  }
  EXPECT_EQ(app::StickLook(Vec2(NAN, 0), 0), Vec2(0));
}

// SDL's virtual joystick, typed as a game controller, plugged in and out.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
  }
  ~VirtualPad() {
    Unplug();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  bool Ok() const { return joystick_ != nullptr; }
  void Axis(SDL_GameControllerAxis axis, float value) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value * 32767));
  }
  void Button(SDL_GameControllerButton button, bool down) { SDL_JoystickSetVirtualButton(joystick_, button, down); }
  void Unplug() {
    if (joystick_) SDL_JoystickClose(joystick_), joystick_ = nullptr;
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_), index_ = -1;
  }

 private:
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

TEST(GamepadDevice, AVirtualPadReadsAsAStandardControllerWithButtonEdges) {
  eng::Gamepads pads;
  ASSERT_TRUE(pads.Ok());
  EXPECT_FALSE(pads.Poll().connected) << "no pad plugged in";
  VirtualPad pad;
  ASSERT_TRUE(pad.Ok()) << SDL_GetError();
  GamepadState rest = pads.Poll();
  ASSERT_TRUE(rest.connected);
  EXPECT_EQ(rest.rightStick, Vec2(0));
  EXPECT_EQ(rest.held, 0u);
  pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 1.0f);
  pad.Axis(SDL_CONTROLLER_AXIS_RIGHTY, -0.5f);
  pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  GamepadState s = pads.Poll();
  ASSERT_TRUE(s.connected);
  EXPECT_NEAR(s.rightStick.x, 1.0f, 1e-3f);
  EXPECT_NEAR(s.rightStick.y, -0.5f, 1e-3f);
  EXPECT_NEAR(s.rightTrigger, 1.0f, 1e-3f);
  EXPECT_NEAR(s.leftTrigger, 0.0f, 1e-3f);
  EXPECT_TRUE(s.Pressed(PadButton::A));
  EXPECT_TRUE(s.Held(PadButton::A));
  s = pads.Poll();
  EXPECT_FALSE(s.Pressed(PadButton::A)) << "a press is one poll's";
  EXPECT_TRUE(s.Held(PadButton::A));
  pad.Button(SDL_CONTROLLER_BUTTON_A, false);
  pad.Button(SDL_CONTROLLER_BUTTON_START, true);
  s = pads.Poll();
  EXPECT_TRUE(s.Released(PadButton::A));
  EXPECT_TRUE(s.Pressed(PadButton::Start));
  pad.Unplug();
  EXPECT_FALSE(pads.Poll().connected) << "unplugged";
}

class Gamepad : public testing_support::ReadyRifleFixture {
 protected:
  void SetUp() override {
    ReadyRifleFixture::SetUp();
    if (HasFatalFailure()) return;
    manager = world.FindFirst<Manager>();
    ASSERT_NE(manager, nullptr);
    screen = world.FindFirst<GUIGameLogic>();
    ASSERT_NE(screen, nullptr);
    aim = world.FindByTag(Manager::TAG_PLAYER)->Get<FPSController>();
    pad.connected = true;
  }
  // One frame with the pad as it is now, its edges worked out from the last frame's.
  void Frame(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      pad.pressed = pad.held & ~lastHeld;
      pad.released = lastHeld & ~pad.held;
      lastHeld = pad.held;
      controls.Frame(world, pad, 1.0f / 60);
      Step(1);
    }
  }
  void Hold(PadButton b, bool down) {
    if (down) pad.held |= GamepadState::Bit(b);
    else pad.held &= ~GamepadState::Bit(b);
  }
  void Tap(PadButton b) {
    Hold(b, true);
    Frame();
    Hold(b, false);
    Frame();
  }
  bool Paused() const { return manager && manager->isGamePaused; }

  app::GamepadControls controls;
  GamepadState pad;
  uint32_t lastHeld = 0;
  GUIGameLogic* screen = nullptr;
  FPSController* aim = nullptr;
};

TEST_F(Gamepad, TheRightStickAimsWithTheSensitivity) {
  const float before = aim->RotationX();
  pad.rightStick = Vec2(1, 0);
  Frame(30);
  const float turned = aim->RotationX() - before;
  // Half a second at a full push: sensitivity x multiplier x rate x time, and more as the edge ramp rises.
  const float plain = aim->sensitivityX * aim->sensitivityXMult * 2 * 0.5f;
  EXPECT_GT(turned, plain * 0.95f);
  EXPECT_LT(turned, plain * 1.75f);
  pad.rightStick = Vec2(0.1f, 0);
  Frame(2);
  const float resting = aim->RotationX();
  Frame(30);
  EXPECT_FLOAT_EQ(aim->RotationX(), resting) << "inside the dead zone the view holds still";
}

TEST_F(Gamepad, TriggersFireAndScopeBumpersZoomAHoldsTheBreath) {
  const int shots = gun->AmmoIn;
  pad.rightTrigger = 1;
  Frame(40);
  EXPECT_EQ(gun->AmmoIn, shots - 1) << "one shot per pull, however long it is held";
  pad.rightTrigger = 0;
  Frame(200);  // the bolt cycles, any bullet camera hands back

  pad.leftTrigger = 0.8f;
  Frame();
  EXPECT_TRUE(gun->Zooming) << "the scope is up while the left trigger is pulled";
  UiSlider* zoom = screen->slZoom.Get();
  ASSERT_NE(zoom, nullptr);
  const float level = zoom->Value();
  Tap(PadButton::RightShoulder);
  EXPECT_NEAR(zoom->Value(), std::min(1.0f, level + app::GamepadControls::kZoomStep), 1e-5f);
  Tap(PadButton::LeftShoulder);
  EXPECT_NEAR(zoom->Value(), level, 1e-5f);

  Hold(PadButton::A, true);
  Frame();
  EXPECT_TRUE(handle->BreathHeld());
  EXPECT_FLOAT_EQ(aim->BreathHolderValTarget(), 0.0f);
  Hold(PadButton::A, false);
  Frame();
  EXPECT_FALSE(handle->BreathHeld());

  pad.leftTrigger = 0.2f;
  Frame();
  EXPECT_FALSE(gun->Zooming) << "let go, the scope comes down";
}

TEST_F(Gamepad, StartPausesAndResumesBIsTheBackKey) {
  Tap(PadButton::Start);
  EXPECT_TRUE(Paused());
  Tap(PadButton::Start);
  EXPECT_FALSE(Paused());
  Tap(PadButton::B);
  EXPECT_TRUE(Paused()) << "the back key pauses a game";
  Tap(PadButton::B);
  EXPECT_FALSE(Paused()) << "and resumes it";
}

TEST_F(Gamepad, TheDpadMovesAVisibleFocusOverThePanelsButtonsAndAPressesIt) {
  Tap(PadButton::Start);
  ASSERT_TRUE(Paused());
  Object* focused = controls.Focused();
  ASSERT_NE(focused, nullptr) << "a focus as soon as a panel shows";
  ASSERT_NE(focused->FindChild(app::GamepadControls::kFocusFrame), nullptr) << "drawn around the button";
  // Walk the pause panel's buttons: every d-pad press lands on another one, or stays at an edge.
  std::set<Object*> seen{focused};
  for (PadButton b : {PadButton::DpadDown, PadButton::DpadDown, PadButton::DpadUp, PadButton::DpadUp,
                      PadButton::DpadUp, PadButton::DpadRight, PadButton::DpadLeft}) {
    Tap(b);
    ASSERT_NE(controls.Focused(), nullptr);
    seen.insert(controls.Focused());
    EXPECT_EQ(controls.Focused()->FindChild(app::GamepadControls::kFocusFrame) != nullptr, true);
  }
  EXPECT_GE(seen.size(), 2u) << "the d-pad reaches more than one control";
  int frames = 0;
  for (Object* o : world.LiveObjects()) frames += o->Name() == app::GamepadControls::kFocusFrame;
  EXPECT_EQ(frames, 1) << "one focus frame at a time";

  // Find the resume button by walking up, then press it with A.
  Object* resume = world.FindByName("Resume");
  ASSERT_NE(resume, nullptr);
  for (int i = 0; i < 6 && controls.Focused() != resume; ++i) Tap(PadButton::DpadUp);
  ASSERT_EQ(controls.Focused(), resume);
  Tap(PadButton::A);
  EXPECT_FALSE(Paused()) << "A pressed the focused button";
  EXPECT_EQ(controls.Focused(), nullptr) << "no focus while playing";
}

// The whole path: SDL's virtual pad, polled as the window's loop does, fires the rifle.
TEST_F(Gamepad, AVirtualPadsTriggerFiresThroughSdl) {
  eng::Gamepads pads;
  VirtualPad device;
  ASSERT_TRUE(device.Ok()) << SDL_GetError();
  const int shots = gun->AmmoIn;
  controls.Frame(world, pads.Poll(), 1.0f / 60);  // plugged in
  device.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
  for (int i = 0; i < 5; ++i) {
    controls.Frame(world, pads.Poll(), 1.0f / 60);
    Step(1);
  }
  EXPECT_EQ(gun->AmmoIn, shots - 1);
}

}  // namespace
