// The automatic quality's decisions on frame times fed to it: slow windows
// step down, fast ones step back up, the ladder's ends hold, a lone hitch
// changes nothing, a rung that is too slow is not tried again and again, and
// steps down that make nothing faster are taken back.
// Fed the intervals between frames shown (the browser's), a display keeping
// up at its refresh rate holds, a slow GPU steps down, and a hidden page's
// gaps count for nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/render/QualityController.h"

using eng::QualityController;

namespace {

// Frame time (ms) as a function of the rung being drawn and the frame's number.
using FrameModel = std::function<double(int rung, int frame)>;

// Feeds `frames` frames from `model`, starting at `start`; returns the rung after each frame.
std::vector<int> Drive(QualityController& c, int start, int frames, const FrameModel& model) {
  c.Reset(start);
  std::vector<int> rungs;
  for (int f = 0; f < frames; ++f) {
    c.Feed(model(c.RungIndex(), f));
    rungs.push_back(c.RungIndex());
  }
  return rungs;
}

int Changes(const std::vector<int>& rungs) {
  int n = 0;
  for (size_t i = 1; i < rungs.size(); ++i) n += rungs[i] != rungs[i - 1];
  return n;
}

// With the default settings: budget 16.6 ms, a window's p95 over 14.1 ms is
// slow, under 9.96 ms fast; 15 frames settle after each change, windows of 60.
struct DecisionCase {
  const char* name;
  int start;
  int frames;
  FrameModel model;
  int endRung;
  int mostChanges;
};

const DecisionCase kDecisions[] = {
    {"WithinTheBandNothingMoves", 3, 3000, [](int, int) { return 12.0; }, 3, 0},
    {"ASlowWindowStepsDownOne", 0, 75, [](int, int) { return 15.0; }, 1, 1},
    {"AFarTooSlowWindowStepsDownTwo", 0, 75, [](int, int) { return 30.0; }, 2, 1},
    // Slow at every rung alike: the steps down give nothing, so they are taken
    // back (after four rungs) and not tried again while the load stays the same.
    {"WhenNoRungIsFasterItGoesBackToTheTopAndStaysThere", 0, 3000, [](int, int) { return 40.0; }, 0, 3},
    {"SlightlySlowAtEveryRungGoesBackToTheTopAndStaysThere", 0, 3000, [](int, int) { return 14.5; }, 0, 5},
    // The desktop game on Mesa's llvmpipe with a crowd: 8 ms frames with a
    // hitch every twelfth, at every rung (the offscreen target costs what its
    // pixels save).
    {"HitchesAtEveryRungGoBackToTheTop", 0, 3000, [](int, int f) { return f % 12 == 0 ? 15.0 : 8.0; }, 0, 5},
    {"SlowFramesThatFallWithTheRungStepDownToTheLowestAndStayThere", 0, 3000,
     [](int rung, int) { return 60.0 - 6.0 * rung; }, 6, 3},
    // The load changes: once the top rung is well over what began the
    // descent that was taken back, and the pixels now cost, it steps down again.
    {"ANewLoadTriesTheLowerRungsAgain", 0, 3000,
     [](int rung, int f) { return f < 1500 ? 15.0 : 30.0 - 4.0 * rung; }, 4, 7},
    {"OneFastWindowIsNotEnoughToStepUp", 4, 75, [](int, int) { return 8.0; }, 4, 0},
    {"TwoFastWindowsStepUpOne", 4, 135, [](int, int) { return 8.0; }, 3, 1},
    {"FastFramesClimbBackToTheTopRungAndStayThere", 6, 3000, [](int, int) { return 5.0; }, 0, 6},
    {"ALoneHitchInAWindowChangesNothing", 2, 3000, [](int, int f) { return f % 60 == 30 ? 200.0 : 12.0; }, 2, 0},
    {"UnusableFrameTimesAreIgnored", 2, 3000,
     [](int, int f) { return f % 2 ? std::numeric_limits<double>::quiet_NaN() : -5.0; }, 2, 0},
    // The cost falls with each rung: it settles on the first rung that is not slow.
    {"SettlesOnTheFirstRungWithinTheBudget", 0, 3000, [](int rung, int) { return 20.0 - 2.5 * rung; }, 3, 3},
};

class Decisions : public testing::TestWithParam<DecisionCase> {};

TEST_P(Decisions, FollowTheFrameTimes) {
  const DecisionCase& c = GetParam();
  QualityController controller;
  std::vector<int> rungs = Drive(controller, c.start, c.frames, c.model);
  EXPECT_EQ(rungs.back(), c.endRung);
  EXPECT_LE(Changes(rungs), c.mostChanges);
  for (int r : rungs) {
    EXPECT_GE(r, 0);
    EXPECT_LT(r, controller.RungCount());
  }
}

INSTANTIATE_TEST_SUITE_P(QualityController, Decisions, testing::ValuesIn(kDecisions),
                         [](const testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

TEST(QualityController, TheDefaultLadderGoesDownInScaleAndDetailWithinItsBounds) {
  QualityController c;
  const auto& rungs = c.GetSettings().rungs;
  ASSERT_GE(rungs.size(), 2u);
  EXPECT_EQ(rungs.front().scale, 1.0f);
  EXPECT_EQ(rungs.front().sceneryDetail, 0);
  EXPECT_EQ(rungs.back().scale, 0.5f);
  EXPECT_EQ(rungs.back().sceneryDetail, 2);
  for (size_t i = 1; i < rungs.size(); ++i) {
    EXPECT_LE(rungs[i].scale, rungs[i - 1].scale);
    EXPECT_GE(rungs[i].sceneryDetail, rungs[i - 1].sceneryDetail);
    EXPECT_TRUE(rungs[i].scale < rungs[i - 1].scale || rungs[i].sceneryDetail > rungs[i - 1].sceneryDetail);
  }
  c.Reset(99);
  EXPECT_EQ(c.RungIndex(), c.RungCount() - 1);
  c.Reset(-3);
  EXPECT_EQ(c.RungIndex(), 0);
}

// Rung 0 is too slow and rung 1 fast: without a growing wait the controller
// would step up and back down every three windows for ever.
TEST(QualityController, ARungTooSlowRightAfterItsTryWaitsTwiceAsLongForTheNext) {
  QualityController c;
  const auto model = [](int rung, int) { return rung == 0 ? 15.0 : 9.0; };
  std::vector<int> rungs = Drive(c, 1, 60 * 400, model);
  // The frames spent at rung 1 between one try of rung 0 and the next.
  std::vector<int> waits;
  int run = 0;
  for (size_t i = 1; i < rungs.size(); ++i) {
    if (rungs[i] == 1) ++run;
    if (rungs[i] == 0 && rungs[i - 1] == 1) waits.push_back(run), run = 0;
  }
  ASSERT_GE(waits.size(), 4u);
  // Each wait is whole windows of fast frames (plus the settling after the
  // step down): twice the one before, until the cap.
  const int window = c.GetSettings().windowFrames, cap = c.GetSettings().maxFastWindowsToRaise;
  for (size_t i = 1; i < waits.size(); ++i) {
    const int windowsBefore = waits[i - 1] / window, windows = waits[i] / window;
    EXPECT_EQ(windows, std::min(windowsBefore * 2, cap)) << "try " << i;
  }
  EXPECT_EQ(waits.back() / window, cap);
  EXPECT_GE(std::count(rungs.begin(), rungs.end(), 1), static_cast<long>(rungs.size() * 9 / 10));
}

TEST(QualityController, ARaisedRungThatHoldsShortensTheWaitAgain) {
  QualityController c;
  // Rung 0 is slow for the first 40 windows (the player opened a crowded view), then cheap.
  int frame = 0;
  const auto model = [&frame](int rung, int) { return rung == 0 && frame < 60 * 40 ? 15.0 : 9.0; };
  c.Reset(1);
  for (; frame < 60 * 40; ++frame) c.Feed(model(c.RungIndex(), frame));
  const int grown = c.FastWindowsToRaise();
  EXPECT_GT(grown, c.GetSettings().fastWindowsToRaise);
  for (; frame < 60 * 200; ++frame) c.Feed(model(c.RungIndex(), frame));
  EXPECT_EQ(c.RungIndex(), 0);
  EXPECT_LT(c.FastWindowsToRaise(), grown);
}

// A frame as shown: the interval since the frame before, and the frame's own work (ms).
struct Shown {
  double intervalMs;
  double workMs;
};
using ShownModel = std::function<Shown(int rung, int frame)>;

std::vector<int> DriveShown(QualityController& c, int start, int frames, const ShownModel& model) {
  c.Reset(start);
  std::vector<int> rungs;
  for (int f = 0; f < frames; ++f) {
    const Shown s = model(c.RungIndex(), f);
    c.FeedShown(s.intervalMs, s.workMs);
    rungs.push_back(c.RungIndex());
  }
  return rungs;
}

// The refresh period of a display at `hz`, shown late by up to 1.5 ms now and then (the callbacks' jitter).
double Refresh(double hz, int frame) { return 1000.0 / hz + (frame % 7 == 3 ? 1.5 : 0.0); }
// A frame that takes `drawMs` of the GPU, shown on the next refresh of a display at `hz` after it.
double Quantised(double hz, double drawMs) { return std::ceil(drawMs * hz / 1000.0 - 1e-9) * 1000.0 / hz; }

// With the default settings: a window's p95 interval over 20.75 ms (budget x
// 1.25) steps down, two rungs over 41.5 ms; under 18.26 ms it keeps up, which
// with the work's p95 under 9.96 ms counts as fast.
struct ShownCase {
  const char* name;
  int start;
  int frames;
  ShownModel model;
  int endRung;
  int mostChanges;
  double leastShareAtEnd;  // of the last half's frames, drawn at endRung
};

const ShownCase kShown[] = {
    {"KeepingUpAt60HzHoldsTheTopRung", 0, 3000, [](int, int f) { return Shown{Refresh(60, f), 3}; }, 0, 0, 1},
    {"KeepingUpAt120HzHoldsTheTopRung", 0, 3000, [](int, int f) { return Shown{Refresh(120, f), 3}; }, 0, 0, 1},
    // A GPU at 8 ms a frame on a 120 Hz display shows every other refresh: 60 frames a second, the budget.
    {"EveryOtherRefreshAt120HzHoldsTheTopRung", 0, 3000, [](int, int) { return Shown{Quantised(120, 12), 3}; }, 0, 0, 1},
    // SwiftShader at 1280x720 with a crowd: 30-40 ms of drawing at the top, the
    // page's own work 2-3 ms. Only the lowest rung keeps up at 60 Hz.
    {"ASlowGpuStepsDownThoughTheWorkIsLight", 0, 3000,
     [](int rung, int f) { return Shown{std::max(Quantised(60, 38.0 - 4.0 * rung), Refresh(60, f)), 2.5}; }, 6, 14, 0.9},
    // Rungs 0 and 1 miss a refresh at 60 Hz, rung 2 keeps up: it settles there,
    // trying rung 1 again now and then with ever longer waits (at most 32
    // windows: about 15 tries in 400 windows).
    {"ADisplayKeepingUpAtALowerRungSettlesThere", 0, 60 * 400,
     [](int rung, int f) { return Shown{rung < 2 ? Quantised(60, 20) : Refresh(60, f), 3}; }, 2, 32, 0.9},
    // SwiftShader as measured: about 38 ms at every rung (its cost is not in
    // the pixels). The steps down are taken back and the top rung kept.
    {"AGpuNoRungSpeedsUpKeepsTheTopRung", 0, 3000, [](int, int f) { return Shown{38.0 + (f % 5), 2.5}; }, 0, 3, 1},
    // The main thread's work has no room for a higher rung: keeping up is not enough to step up.
    {"KeepingUpWithBusyWorkDoesNotStepUp", 3, 3000, [](int, int f) { return Shown{Refresh(60, f), 12}; }, 3, 0, 1},
    {"KeepingUpWithLightWorkClimbsToTheTop", 4, 3000, [](int, int f) { return Shown{Refresh(60, f), 3}; }, 0, 4, 1},
    // A hidden tab: the first interval after it spans the gap, or a background
    // tab's frames come a second apart. Neither is the game's drawing.
    {"AHiddenPagesGapsAreLeftOut", 0, 3000,
     [](int, int f) { return Shown{f % 400 == 200 ? 30000.0 : (f % 1000 > 600 && f % 1000 < 700) ? 1000.0 : Refresh(60, f), 3}; },
     0, 0, 1},
    {"UnusableFramesAreIgnored", 2, 3000,
     [](int, int f) {
       return f % 2 ? Shown{std::numeric_limits<double>::quiet_NaN(), 3} : Shown{40, -1};
     },
     2, 0, 1},
};

class ShownIntervals : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownIntervals, FollowWhatTheDisplayShows) {
  const ShownCase& c = GetParam();
  QualityController controller;
  std::vector<int> rungs = DriveShown(controller, c.start, c.frames, c.model);
  EXPECT_EQ(rungs.back(), c.endRung);
  EXPECT_LE(Changes(rungs), c.mostChanges);
  const auto half = rungs.begin() + static_cast<std::ptrdiff_t>(rungs.size() / 2);
  const double share = static_cast<double>(std::count(half, rungs.end(), c.endRung)) / static_cast<double>(rungs.end() - half);
  EXPECT_GE(share, c.leastShareAtEnd);
}

INSTANTIATE_TEST_SUITE_P(QualityController, ShownIntervals, testing::ValuesIn(kShown),
                         [](const testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

}  // namespace
