// The automatic quality's decisions on frame times fed to it: slow windows
// step down, fast ones step back up, the ladder's ends hold, a lone hitch
// changes nothing, and a rung that is too slow is not tried again and again.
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
    {"SlowFramesKeepSteppingDownToTheLowestRungAndStayThere", 0, 3000, [](int, int) { return 40.0; }, 6, 4},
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

}  // namespace
