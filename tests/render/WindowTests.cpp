// The windowed loop: events in, frames out, screenshots and stop conditions.
// Events are pushed into SDL's queue as a user's would arrive. Skipped where
// SDL video cannot start (no display).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/backend/Screenshot.h"
#include "engine/backend/Window.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderDemo.h"
#include "engine/render/Renderer.h"
#include "support/WorldFixture.h"

using namespace eng;

namespace {

struct TouchRecorder : Component<TouchRecorder> {
  std::vector<std::vector<Touch>> frames;
  int backs = 0;
  void OnFrame() override {
    frames.push_back(GetWorld().GetInput().Touches());
    backs += GetWorld().GetInput().BackPressed() ? 1 : 0;
  }
};

class WindowLoop : public testing_support::WorldFixture {
 protected:
  void SetUp() override {
    if (!VideoAvailable()) GTEST_SKIP() << "no display for SDL video";
    options.width = 200;
    options.height = 100;
    options.hidden = true;
    options.vsync = false;
    world.GetClock().targetFrameRate = 0;  // no pacing: the tests only count frames
    world.BuildNow([&] {
      world.CreateObject("camera")->Add<Camera>();
      recorder = world.CreateObject("recorder")->Add<TouchRecorder>();
    });
  }
  std::filesystem::path TempDir() {
    auto d = std::filesystem::temp_directory_path() /
             ("holdout-window-test-" + std::to_string(::getpid()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(d);
    return d;
  }
  static void Push(SDL_Event e) { SDL_PushEvent(&e); }
  static SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = button;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    return e;
  }
  static SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
  }
  static SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  }

  WindowOptions options;
  WindowHooks hooks;
  TouchRecorder* recorder = nullptr;
};

TEST_F(WindowLoop, LeftMouseIsTouchZeroInPixelsFromTheBottomLeft) {
  int frame = 0;
  // Events pushed before frame N runs are polled at the start of frame N + 1,
  // so the recorder sees them at index N.
  hooks.beforeFrame = [&](World& w) {
    ++frame;
    if (frame == 2) Push(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
    if (frame == 3) Push(Mouse(SDL_MOUSEMOTION, 30, 40));
    if (frame == 4) Push(Mouse(SDL_MOUSEBUTTONUP, 30, 40));
    if (frame == 6) Push(Mouse(SDL_MOUSEMOTION, 50, 50));  // not held: no touch
    if (frame == 8) w.RequestQuit();
  };
  ASSERT_EQ(RunWindowed(world, options, hooks), 0);
  const Screen& s = world.GetScreen();
  const auto& f = recorder->frames;
  ASSERT_EQ(f.size(), 8u);
  float scale = static_cast<float>(s.width) / 200.0f;  // drawable pixels per window point
  ASSERT_EQ(f[2].size(), 1u);
  EXPECT_EQ(f[2][0].id, 0);
  EXPECT_EQ(f[2][0].phase, TouchPhase::Began);
  EXPECT_NEAR(f[2][0].position.x, 10 * scale, 1e-3f);
  EXPECT_NEAR(f[2][0].position.y, static_cast<float>(s.height) - 20 * scale, 1e-3f);
  ASSERT_EQ(f[3].size(), 1u);
  EXPECT_EQ(f[3][0].phase, TouchPhase::Moved);
  EXPECT_NEAR(f[3][0].position.y, static_cast<float>(s.height) - 40 * scale, 1e-3f);
  ASSERT_EQ(f[4].size(), 1u);
  EXPECT_EQ(f[4][0].phase, TouchPhase::Ended);
  EXPECT_TRUE(f[5].empty());
  EXPECT_TRUE(f[6].empty());
}

TEST_F(WindowLoop, KeysWheelAndButtonsReachTheInputHookAndEscapeIsBack) {
  std::vector<InputEvent> events;
  std::vector<bool> mutes;
  int frame = 0;
  hooks.onInput = [&](const InputEvent& e) {
    if (e.kind != InputEventKind::MouseMove) events.push_back(e);
  };
  hooks.onMute = [&](bool m) { mutes.push_back(m); };
  hooks.beforeFrame = [&](World& w) {
    ++frame;
    if (frame == 2) {
      Push(KeyEvent(SDL_KEYDOWN, SDLK_SPACE));
      Push(KeyEvent(SDL_KEYDOWN, SDLK_z, KMOD_LSHIFT));
      Push(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT));
      SDL_Event wheel{};
      wheel.type = SDL_MOUSEWHEEL;
      wheel.wheel.y = -2;
      wheel.wheel.preciseY = -2;
      Push(wheel);
      Push(KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
      Push(KeyEvent(SDL_KEYDOWN, SDLK_F12));  // a screenshot, not a game key
    }
    if (frame == 3) Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));  // releases the held keys
    if (frame == 4) Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    if (frame == 5) w.RequestQuit();
  };
  options.screenshotFolder = TempDir();
  ASSERT_EQ(RunWindowed(world, options, hooks), 0);

  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events[0].kind, InputEventKind::KeyDown);
  EXPECT_EQ(events[0].key, Key::Space);
  EXPECT_EQ(events[1].key, Key::Z);
  EXPECT_TRUE(events[1].shift);
  EXPECT_FALSE(events[0].shift);
  EXPECT_EQ(events[2].kind, InputEventKind::MouseDown);
  EXPECT_EQ(events[2].button, MouseButton::Right);
  EXPECT_EQ(events[3].kind, InputEventKind::Wheel);
  EXPECT_FLOAT_EQ(events[3].wheel, -2);
  EXPECT_EQ(events[4].key, Key::Escape);
  std::vector<Key> released;
  for (const InputEvent& e : events)
    if (e.kind == InputEventKind::KeyUp) released.push_back(e.key);
  EXPECT_EQ(released.size(), 3u);  // Space, Z and Escape were held when focus went
  for (const InputEvent& e : events) EXPECT_NE(e.key, Key::F12);
  EXPECT_EQ(recorder->backs, 1);
  EXPECT_EQ(mutes, (std::vector<bool>{true, false}));
  int pngs = 0;
  for (auto& f : std::filesystem::directory_iterator(options.screenshotFolder)) pngs += f.path().extension() == ".png";
  EXPECT_EQ(pngs, 1);
  std::filesystem::remove_all(options.screenshotFolder);
}

TEST_F(WindowLoop, TimedScreenshotIsWrittenAndTheRunStopsOnGameTime) {
  auto dir = TempDir();
  options.screenshotPath = (dir / "shot.png").string();
  options.screenshotAt = 0.05;
  options.stopAfterSeconds = 0.2;
  LogCapture log;
  ASSERT_EQ(RunWindowed(world, options, hooks), 0);
  EXPECT_GE(world.GetClock().time, 0.2 - 1e-9);
  EXPECT_LT(world.GetClock().time, 0.2 + 1.0 / 3);  // one (capped) frame past the stop at most
  std::ifstream f(options.screenshotPath, std::ios::binary);
  char magic[8] = {};
  f.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  EXPECT_TRUE(log.Contains("shot.png", LogLevel::Info));
  std::filesystem::remove_all(dir);
}

TEST_F(WindowLoop, AStillScreenStillGetsItsTimedScreenshot) {
  world.FindFirst<Camera>()->Owner().SetActive(false);  // nothing changes from frame to frame
  auto dir = TempDir();
  options.screenshotPath = (dir / "still.png").string();
  options.screenshotAt = 0.1;
  options.stopAfterSeconds = 0.2;
  ASSERT_EQ(RunWindowed(world, options, hooks), 0);
  EXPECT_TRUE(std::filesystem::exists(options.screenshotPath));
  std::filesystem::remove_all(dir);
}

struct TimedNote : Component<TimedNote> {
  double ranAt = -1;
  void OnBegin() override { CallAfter(&TimedNote::Note, 0.25f); }
  void Note() { ranAt = GetWorld().GetClock().time; }
};

TEST_F(WindowLoop, AStillScreenWakesForItsTimedCallNotAtTheFramePace) {
  world.FindFirst<Camera>()->Owner().SetActive(false);  // nothing changes from frame to frame
  world.GetClock().targetFrameRate = 10;                // frames 0.1 s apart
  TimedNote* note = nullptr;
  world.BuildNow([&] { note = world.CreateObject("note")->Add<TimedNote>(); });
  options.stopAfterSeconds = 0.45;
  ASSERT_EQ(RunWindowed(world, options, hooks), 0);
  // At the pace the call would wait for the frame at about 0.32 s.
  EXPECT_GE(note->ranAt, 0.25 - 1e-6);
  EXPECT_LT(note->ranAt, 0.29);
}

TEST_F(WindowLoop, CloseButtonEndsTheRunCleanly) {
  int frame = 0;
  hooks.beforeFrame = [&](World&) {
    if (++frame == 3) {
      SDL_Event q{};
      q.type = SDL_QUIT;
      Push(q);
    }
  };
  options.stopAfterSeconds = 1000;
  ASSERT_EQ(RunWindowed(world, options, hooks), 0);
  EXPECT_EQ(frame, 3);
  // The renderer let go of the closed window's context; headless frames still run.
  EXPECT_FALSE(world.GetModule<Renderer>()->HasGpu());
  world.Frame(1.0f / 60);
}

TEST_F(WindowLoop, BenchModePrintsOneJsonLineOfFrameTimes) {
  options.benchFrames = 5;
  testing::internal::CaptureStdout();
  int rc = RunWindowed(world, options, hooks);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(world.GetClock().frameCount, 5u);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  for (const char* field : {"\"frames\":5", "\"medianMs\":", "\"p95Ms\":", "\"p99Ms\":", "\"drawCallsPerFrame\":"})
    EXPECT_NE(out.find(field), std::string::npos) << field;
}

TEST(Screenshot, RefusesEmptyPictures) {
  LogCapture log;
  EXPECT_FALSE(WritePng(std::filesystem::temp_directory_path() / "holdout-never.png", Picture{}));
  EXPECT_TRUE(log.Contains("nothing to write", LogLevel::Error));
}

// Frame times of the demo scene at 1280x720. Run by hand (it measures, not checks):
//   taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x720x24" test_render
//       --gtest_also_run_disabled_tests --gtest_filter='*DemoFrameTimes*'
// HOLDOUT_BENCH_FRAMES sets the frame count (default 600); HOLDOUT_BENCH_SCREENSHOT
// names a PNG to write of the frame at 2 s of game time.
TEST_F(WindowLoop, DISABLED_DemoFrameTimes) {
  const char* n = std::getenv("HOLDOUT_BENCH_FRAMES");
  options.benchFrames = n ? std::max(1, std::atoi(n)) : 600;
  options.width = 1280;
  options.height = 720;
  options.hidden = false;
  if (const char* shot = std::getenv("HOLDOUT_BENCH_SCREENSHOT")) options.screenshotPath = shot;
  options.screenshotAt = 2;
  world.BuildNow([&] { BuildRenderDemo(world); });
  for (Camera* c : world.FindAll<Camera>())
    if (c->Owner().Name() == "camera") c->SetEnabled(false);
  ASSERT_EQ(RunWindowed(world, options, hooks), 0);
}

}  // namespace
