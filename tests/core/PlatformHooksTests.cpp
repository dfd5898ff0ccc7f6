// The hooks the services rely on: application pause reaching running
// behaviours, the modules' frame update and overlay after the behaviours'
// own, and touch input suspended under an overlay.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/Pictures.h"
#include "support/WorldFixture.h"

using namespace eng;

namespace {

// Keeps the values in the order heard, so a test can check for missing calls, repeats and wrong
// order in one comparison.
struct PauseListener : Component<PauseListener> {
  std::vector<bool> heard;
  void OnApplicationPause(bool paused) override { heard.push_back(paused); }
};

// Writes one log entry per hook. The log pointer has to be set before the first frame, since both
// hooks use it unchecked.
struct Marks : Component<Marks> {
  std::vector<std::string>* log = nullptr;
  void OnFrame() override { log->push_back("behaviour frame"); }
  void OnDrawPictures() override {
    log->push_back("behaviour pictures");
    // Leaves one picture in the queue, which gives MarksModule something to count in its overlay.
    Pictures::Draw({0, 0, 1, 1}, nullptr);
  }
};

struct MarksModule : FrameModule {
  std::vector<std::string>* log = nullptr;
  size_t picturesBefore = 0;
  void FrameUpdate(World&) override { log->push_back("module frame"); }
  void DrawOverlay(World&) override {
    log->push_back("module overlay");
    // Read while the overlay runs, so a 1 here proves the behaviour's picture was queued before it
    // and not after.
    picturesBefore = Pictures::Queue().size();
  }
};

class PlatformHooks : public testing_support::WorldFixture {};

TEST_F(PlatformHooks, ApplicationPauseReachesRunningBehavioursOncePerChange) {
  PauseListener *on = nullptr, *off = nullptr;
  world.BuildNow([&] {
    on = world.CreateObject("on")->Add<PauseListener>();
    off = world.CreateObject("off")->Add<PauseListener>();
  });
  off->SetEnabled(false);
  world.SetApplicationPaused(true);
  // The same value again is no change: three calls must leave only {true, false} in the list.
  world.SetApplicationPaused(true);
  world.SetApplicationPaused(false);
  EXPECT_EQ(on->heard, (std::vector<bool>{true, false}));
  EXPECT_TRUE(off->heard.empty()) << "a disabled behaviour hears nothing";
}

TEST_F(PlatformHooks, ModulesUpdateAfterTheFrameHooksAndDrawOverThePictures) {
  std::vector<std::string> log;
  auto& module = world.AddModule(std::make_unique<MarksModule>());
  module.log = &log;
  world.BuildNow([&] { world.CreateObject("marks")->Add<Marks>()->log = &log; });
  Step(1);
  EXPECT_EQ(log, (std::vector<std::string>{"behaviour frame", "module frame", "behaviour pictures", "module overlay"}));
  EXPECT_EQ(module.picturesBefore, 1u) << "the overlay comes after every behaviour's pictures";
}

TEST_F(PlatformHooks, SuspendedInputCancelsLiveTouchesAndIgnoresNewOnesAndTheBackKey) {
  Input& input = world.GetInput();
  input.PointerDown(0, Vec2(10, 10));
  input.Sample();
  ASSERT_EQ(input.Touches().size(), 1u);
  input.SetSuspended(true);
  input.PointerDown(1, Vec2(20, 20));
  input.PressBack();
  input.Sample();
  // One entry and not two: touch 0 is still listed so that its end can be seen, while pointer 1
  // never became a touch.
  ASSERT_EQ(input.Touches().size(), 1u);
  EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Cancelled) << "the held touch ends for the game";
  EXPECT_FALSE(input.BackPressed());
  // The cancelled phase lasts for a single sample, after which the list is empty.
  input.Sample();
  EXPECT_TRUE(input.Touches().empty());
  input.SetSuspended(false);
  // A fresh pointer after the suspension starts normally, and pointer 1 from the suspended time
  // does not come back with it.
  input.PointerDown(2, Vec2(30, 30));
  input.Sample();
  ASSERT_EQ(input.Touches().size(), 1u);
  EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Began);
}

}  // namespace
