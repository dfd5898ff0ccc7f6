// Timed calls, routines and the clock, all on game time.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/World.h"
#include "support/WorldFixture.h"

using namespace eng;

namespace {

// Tick and CancelSelf share one counter, so a test using both has to add up their calls. The
// entries in resumes are game times, taken each time the routine wakes.
struct Counter : Component<Counter> {
  int ticks = 0;
  int physics = 0;
  std::vector<double> resumes;
  void Tick() { ++ticks; }
  void CancelSelf() {
    ++ticks;
    // Cancels from within the running call. Only calls to this method go; a repeating Tick on the
    // same object carries on.
    CancelCalls(&Counter::CancelSelf);
  }
  void OnPhysicsStep() override { ++physics; }
  Routine WaitThenNote(float seconds) {
    co_await WaitSeconds(seconds);
    resumes.push_back(GetWorld().GetClock().time);
    co_await NextFrame();
    resumes.push_back(GetWorld().GetClock().time);
  }
};

class Timing : public testing_support::WorldFixture {
 protected:
  Counter* MakeCounter() {
    Counter* c = nullptr;
    world.BuildNow([&] { c = world.CreateObject("c")->Add<Counter>(); });
    return c;
  }
};

TEST_F(Timing, RepeatingCallFirstDelayThenPeriodWithoutDrift) {
  Counter* c = MakeCounter();
  // Due at 2, 3, 4 and so on, which makes nine calls by 10.0. An error that grew with each period
  // would show in that last case.
  c->CallRepeating(&Counter::Tick, 2.0f, 1.0f);
  struct Case {
    double at;
    int ticks;
  };
  for (Case k : {Case{1.75, 0}, Case{2.0, 1}, Case{2.75, 1}, Case{3.0, 2}, Case{10.0, 9}}) {
    while (world.GetClock().time < k.at - 1e-9) Step(1, 0.25f);
    EXPECT_EQ(c->ticks, k.ticks) << "at " << k.at;
  }
}

TEST_F(Timing, NextDueIsTheEarliestCallOrRoutineWait) {
  EXPECT_EQ(world.GetScheduler().NextDue(), std::numeric_limits<double>::infinity()) << "nothing waits";
  Counter* c = MakeCounter();
  c->CallAfter(&Counter::Tick, 0.5f);
  c->StartRoutine(c->WaitThenNote(0.3f));
  // The routine's wait at 0.3 s comes before the call at 0.5 s, so it is the one reported.
  EXPECT_NEAR(world.GetScheduler().NextDue(), 0.3, 1e-6);
  // By 0.4 s the routine has passed both its wait and its extra frame, which leaves only the call
  // at 0.5 s.
  StepSeconds(0.4, 0.1f);
  EXPECT_NEAR(world.GetScheduler().NextDue() - 0.5, 0, 1e-6) << "the routine went on; the call waits";
}

TEST_F(Timing, CancelStopsOnlyThatOperation) {
  Counter* c = MakeCounter();
  c->CallRepeating(&Counter::Tick, 0.5f, 0.5f);
  c->CallRepeating(&Counter::CancelSelf, 0.5f, 0.5f);
  EXPECT_TRUE(c->IsCallPending(&Counter::Tick));
  StepSeconds(2.0, 0.25f);
  // Tick runs at 0.5, 1.0, 1.5 and 2.0 s; CancelSelf runs at 0.5 s and removes itself.
  EXPECT_EQ(c->ticks, 4 + 1) << "Tick four times, CancelSelf once";
  c->CancelCalls(&Counter::Tick);
  StepSeconds(2.0, 0.25f);
  EXPECT_EQ(c->ticks, 5);
  EXPECT_FALSE(c->IsCallPending(&Counter::Tick));
}

TEST_F(Timing, TimeScaleZeroHoldsCallsAndRoutines) {
  Counter* c = MakeCounter();
  c->CallAfter(&Counter::Tick, 0.5f);
  c->StartRoutine(c->WaitThenNote(0.5f));
  world.SetTimeScale(0);
  // Many frames pass but game time stands still. The first resume at exactly 0.5 further down
  // confirms that none of them counted towards the wait.
  Step(600);
  EXPECT_EQ(c->ticks, 0);
  EXPECT_TRUE(c->resumes.empty());
  world.SetTimeScale(1);
  StepSeconds(0.5, 0.25f);
  EXPECT_EQ(c->ticks, 1);
  ASSERT_EQ(c->resumes.size(), 1u);
  EXPECT_DOUBLE_EQ(c->resumes[0], 0.5) << "resumes on the frame that reaches the wait";
  Step(1, 0.25f);
  ASSERT_EQ(c->resumes.size(), 2u);
  EXPECT_DOUBLE_EQ(c->resumes[1], 0.75);
}

TEST_F(Timing, DestroyedOwnerStopsItsCallsAndRoutines) {
  Counter* c = MakeCounter();
  c->CallRepeating(&Counter::Tick, 0.0f, 0.1f);
  c->StartRoutine(c->WaitThenNote(0.2f));
  // The pointer c must not be read from here on, which is why the checks below go through the
  // scheduler.
  world.Destroy(&c->Owner());
  Step();
  EXPECT_EQ(world.GetScheduler().LiveRoutines(), 0u);
  StepSeconds(1.0);  // must not touch the destroyed counter
  SUCCEED();
}

TEST_F(Timing, SlowMotionScalesDeltaAndPhysicsStepIsGameTime) {
  Counter* c = MakeCounter();
  world.GetClock().physicsStep = 0.02f;
  world.SetTimeScale(0.5f);
  // 0.04 s of real time at half speed is 0.02 s of game time, exactly one physics step. Stepping
  // on real time would give two.
  Step(1, 0.04f);
  EXPECT_FLOAT_EQ(world.GetClock().deltaTime, 0.02f);
  EXPECT_FLOAT_EQ(world.GetClock().unscaledDeltaTime, 0.04f);
  EXPECT_EQ(c->physics, 1);
  world.GetClock().physicsStep = 0;
  Step(100, 0.04f);
  EXPECT_EQ(c->physics, 1) << "a physics step of 0 runs nothing and never loops";
}

TEST_F(Timing, LongFrameIsCappedAndRunsBoundedPhysicsSteps) {
  Counter* c = MakeCounter();
  world.GetClock().physicsStep = 0.001f;
  // The 5 s frame is first cut to maxDelta. At 1 ms a step that still asks for more steps than a
  // frame allows, so the count ends on the per-frame limit.
  Step(1, 5.0f);
  EXPECT_FLOAT_EQ(world.GetClock().unscaledDeltaTime, world.GetClock().maxDelta);
  EXPECT_EQ(c->physics, world.GetClock().maxPhysicsStepsPerFrame);
}

}  // namespace
