// Mouse-look in a real window: SDL motion events, as a captured pointer
// reports them, go through the window's event translation and the desktop
// bindings into the look controller. The same hand movement, reported at 60
// and at 30 frames a second, must turn the view by the same angle; losing
// the window's focus frees the captured pointer. Needs a
// display (the e2e suite runs it under Xvfb with HOLDOUT_REQUIRE_DISPLAY=1,
// which makes a missing display a failure instead of a skip).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "DesktopControls.h"
#include "app/Manager.h"
#include "content/Content.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backend/Window.h"
#include "engine/render/Camera.h"
#include "player/FPSController.h"
#include "support/GameFixture.h"

using namespace holdout;

namespace {

class MouseLookWindow : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    if (!eng::VideoAvailable()) {
      if (std::getenv("HOLDOUT_REQUIRE_DISPLAY")) FAIL() << "no display for SDL video";
      GTEST_SKIP() << "no display for SDL video";
    }
    eng::AudioSystem::DisableDevice();
  }

  // One phase of the run: the hand sweeps 240 pixels to the right in half a
  // second at `fps`, reported as one motion event a frame (fps / 2 events, so
  // a busy machine that misses the rate still reports the sweep in that many
  // frames); then the glide settles for half a second of real time.
  struct Phase {
    int fps = 60;
    double began = -1, lastSent = -1;
    int sent = 0;          // pixels reported
    long long frames = 0;  // frames while the hand moved
    float startYaw = 0, turned = 0;
  };
};

TEST_F(MouseLookWindow, TheSameSweepTurnsTheSameAt30And60Fps) {
  content::RegisterScenes(world);
  content::StartAt(world, Manager::SCENE_GAME);
  Step(2);
  FPSController* aim = world.FindByTag(Manager::TAG_PLAYER)->Get<FPSController>();
  ASSERT_NE(aim, nullptr);
  const float perPixel = aim->sensitivityX * aim->sensitivityXMult * look::kDragDegreesPerPixel *
                         app::DesktopControls::kMouseDragScale;
  eng::WindowOptions options;
  options.width = 320;
  options.height = 180;
  options.hidden = true;
  options.vsync = false;
  app::DesktopControls controls;
  Phase phases[2];
  phases[1].fps = 30;
  int current = 0;
  bool captured = true, sawCaptured = false;
  eng::WindowHooks hooks;
  hooks.capturePointer = [&] { return controls.WantsPointer(world); };
  hooks.onInput = [&](const eng::InputEvent& e) {
    if (e.kind == eng::InputEventKind::MouseMove) captured = captured && e.captured, sawCaptured = true;
    controls.Handle(world, e);
  };
  hooks.beforeFrame = [&](eng::World& w) {
    if (current > 1) return;
    Phase& p = phases[current];
    const double now = w.GetClock().realTime;
    if (p.began < 0) {
      p.began = now;
      p.startYaw = aim->RotationX();
      w.GetClock().targetFrameRate = p.fps;
    }
    if (p.sent < 240) {
      const int step = 240 / (p.fps / 2);
      SDL_Event e{};
      e.type = SDL_MOUSEMOTION;
      e.motion.xrel = step;
      SDL_PushEvent(&e);
      p.sent += step;
      p.lastSent = now;
      ++p.frames;
      return;
    }
    if (now - p.lastSent > 0.5) {  // swept and settled
      p.turned = aim->RotationX() - p.startYaw;
      if (++current > 1) w.RequestQuit();
    }
  };
  ASSERT_EQ(eng::RunWindowed(world, options, hooks), 0);
  std::printf("sweep of 240 px: %.4f degrees over %lld frames at 60 fps, %.4f over %lld at 30 fps\n",
              phases[0].turned, phases[0].frames, phases[1].turned, phases[1].frames);
  EXPECT_TRUE(sawCaptured && captured) << "the window captured the pointer while playing";
  EXPECT_EQ(phases[0].sent, 240);
  EXPECT_EQ(phases[1].sent, 240);
  EXPECT_EQ(phases[0].frames, 30);
  EXPECT_EQ(phases[1].frames, 15);
  EXPECT_NEAR(phases[0].turned, 240 * perPixel, 0.02f);
  EXPECT_NEAR(phases[1].turned, phases[0].turned, 0.02f);
}

// The pointer is captured while the game asks for it, freed when the window
// loses focus, and captured again when focus comes back.
TEST_F(MouseLookWindow, LosingFocusFreesThePointer) {
  world.BuildNow([&] { world.CreateObject("camera")->Add<eng::Camera>(); });
  eng::WindowOptions options;
  options.width = 200;
  options.height = 100;
  options.hidden = true;
  options.vsync = false;
  world.GetClock().targetFrameRate = 0;
  std::vector<int> relative;           // SDL's relative mode, frame by frame
  std::vector<bool> motionCaptured;    // the captured flag of each motion event
  int frame = 0;
  eng::WindowHooks hooks;
  hooks.capturePointer = [] { return true; };
  hooks.onInput = [&](const eng::InputEvent& e) {
    if (e.kind == eng::InputEventKind::MouseMove) motionCaptured.push_back(e.captured);
  };
  hooks.beforeFrame = [&](eng::World& w) {
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 3;
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    ++frame;
    if (frame == 3 || frame == 6 || frame == 9) relative.push_back(SDL_GetRelativeMouseMode() ? 1 : 0);
    if (frame == 3) push(motion), focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST, push(focus);
    if (frame == 5) push(motion);
    if (frame == 6) focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED, push(focus);
    if (frame == 8) push(motion);
    if (frame == 9) w.RequestQuit();
  };
  ASSERT_EQ(eng::RunWindowed(world, options, hooks), 0);
  EXPECT_EQ(motionCaptured, (std::vector<bool>{true, false, true}));
  // Off-screen drivers (no X display) have no relative mouse mode to switch.
  if (relative.front() == 0 && !std::getenv("HOLDOUT_REQUIRE_DISPLAY"))
    GTEST_SKIP() << "the video driver has no relative mouse mode";
  EXPECT_EQ(relative, (std::vector<int>{1, 0, 1}));
}

}  // namespace
