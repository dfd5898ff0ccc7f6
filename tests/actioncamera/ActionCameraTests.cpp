// The action camera: preset choice, time-scale easing and the physics step,
// the two clocks, holding the other cameras off and giving them back, and
// trailing a followed object.
#include <set>

#include "ActionCameraScene.h"

namespace actioncamera_tests {
namespace {

using Flags = std::vector<bool>;

class ActionCamera : public ActionCameraScene {};

// ---- preset choice ------------------------------------------------------------

struct PresetChoiceCase {
  // Takes effect only inside the three-entry list the test installs: 1 forces the second preset,
  // while -1, -5 and 3 leave the choice to the draw.
  int presetIndex;
  std::vector<double> draws;  // scripted random indices, one per call
  std::vector<std::string> chosen;
};

class PresetChoice : public ActionCameraScene, public testing::WithParamInterface<PresetChoiceCase> {};

// The list is cut to three presets so that index 3 is the first value past the end; with the
// scene's four it would be valid. Case 1 scripts draws 0 and 2 yet gets FastHit twice, and the
// script must still be used up, so returning early on a valid index would fail.
TEST_P(PresetChoice, DrawsEveryCallAndHonoursOnlyAnIndexInRange) {
  const PresetChoiceCase& c = GetParam();
  cam->ActionPresets = {bulletFollow, fastHit, hitSlow};
  cam->PresetIndex = c.presetIndex;
  for (double d : c.draws) world.GetRandom().Script({d});
  eng::LogCapture log;
  std::vector<std::string> chosen;
  for (size_t i = 0; i < c.draws.size(); ++i) {
    AS_ActionPreset* p = cam->GetPresets();
    ASSERT_NE(p, nullptr);
    chosen.push_back(p->Owner().Name());
    EXPECT_TRUE(log.Contains(chosen.back(), eng::LogLevel::Info));
  }
  EXPECT_EQ(chosen, c.chosen);
  EXPECT_EQ(world.GetRandom().ScriptedLeft(), 0u) << "the draw happens even when the index overrides it";
}

INSTANTIATE_TEST_SUITE_P(
    Indices, PresetChoice,
    testing::Values(PresetChoiceCase{-1, {0, 2, 1}, {"BulletFollow", "HitSlow", "FastHit"}},
                    PresetChoiceCase{1, {0, 2}, {"FastHit", "FastHit"}},
                    PresetChoiceCase{3, {2, 0}, {"HitSlow", "BulletFollow"}},
                    PresetChoiceCase{-5, {1}, {"FastHit"}}),
    [](const testing::TestParamInfo<PresetChoiceCase>& i) {
      const int n = i.param.presetIndex;
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so -5 becomes
      // Minus5.
      return (n < 0 ? "Minus" : "") + std::to_string(n < 0 ? -n : n);
    });

// Nothing is scripted here. With three equally likely presets, the chance that 60 draws miss one
// is about 3 * (2/3)^60, or 1 in 10^10.
TEST_F(ActionCamera, RandomChoiceReachesEveryPreset) {
  cam->ActionPresets = {bulletFollow, fastHit, hitSlow};
  std::set<AS_ActionPreset*> seen;
  for (int i = 0; i < 60; ++i) seen.insert(cam->GetPresets());
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ActionCamera, NoUsablePresetGivesNone) {
  cam->ActionPresets.clear();
  EXPECT_EQ(cam->GetPresets(), nullptr);
  cam->ActionPresets = {fastHit};
  // The test leaves the entry in the list, so this covers a reference whose object is gone, as
  // opposed to the empty list above.
  world.Destroy(&fastHit->Owner());
  Step();
  EXPECT_EQ(cam->GetPresets(), nullptr);
}

// ---- time scale and physics step -------------------------------------------------

enum class Pause { NoManager, Running, Paused };

struct EasingCase {
  const char* name;
  Pause pause;
  float scale, target, speed;
  float scaleAfter;          // after one frame
  float frame = 1.0f / 60;   // that frame's real length, seconds
};

class Easing : public ActionCameraScene, public testing::WithParamInterface<EasingCase> {};

// The expected scale is scale + (target - scale) * f, where f is the frame's game time times the
// speed, held to at most 1. Game time is the real frame length times the old scale: Running has f
// = 0.5 / 60 * 10 = 0.083, giving 0.542. The physics step is the fixed 0.02 base times the new
// scale, such as 0.017 at 0.85, so repeated changes do not build up.
TEST_P(Easing, OneFrameEasesTheScaleAndRescalesThePhysicsStep) {
  const EasingCase& c = GetParam();
  // NoManager leaves the world without one, and the camera has to treat that as not paused.
  if (c.pause != Pause::NoManager) MakeManager()->isGamePaused = c.pause == Pause::Paused;
  EXPECT_FLOAT_EQ(AS_ActionCamera::initialFixedTimeStep, 0.02f);
  world.SetTimeScale(c.scale);
  cam->TimeSet(c.target);
  cam->TimeChangeSpeed = c.speed;
  Step(1, c.frame);
  EXPECT_NEAR(world.TimeScale(), c.scaleAfter, 1e-5);
  EXPECT_NEAR(world.GetClock().physicsStep, 0.02f * c.scaleAfter, 1e-7);
  if (c.pause == Pause::NoManager) {
    EXPECT_EQ(world.FindFirst<holdout::Manager>(), nullptr) << "the camera must not create a manager";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Easing,
    testing::Values(EasingCase{"SlowMotionFirstFrame", Pause::NoManager, 1.0f, 0.1f, 10, 0.85f},
                    EasingCase{"Running", Pause::Running, 0.5f, 1.0f, 10, 0.5f + 0.5f * (0.5f / 60 * 10)},
                    EasingCase{"PausedKeepsScale", Pause::Paused, 0.5f, 1.0f, 10, 0.5f},
                    EasingCase{"PausedAtZeroStopsPhysics", Pause::Paused, 0.0f, 1.0f, 10, 0.0f},
                    EasingCase{"StepAboveHundredSkipped", Pause::NoManager, 1.0f, 200.0f, 60, 1.0f},
                    EasingCase{"StepBelowZeroSkipped", Pause::NoManager, 1.0f, -10.0f, 60, 1.0f},
                    // A long frame closes the whole gap: it neither skips the step nor overshoots.
                    EasingCase{"LongFrameDownReachesTheTarget", Pause::NoManager, 1.0f, 0.01f, 10, 0.01f, 0.15f},
                    EasingCase{"LongFrameUpStopsAtTheTarget", Pause::NoManager, 0.5f, 1.0f, 10, 1.0f, 0.3f},
                    EasingCase{"VeryLongFrameDown", Pause::NoManager, 1.0f, 0.3f, 10, 0.3f, 0.3f}),
    [](const testing::TestParamInfo<EasingCase>& i) { return std::string(i.param.name); });

TEST_F(ActionCamera, SlowMotionTargetReturnsToOneOnceItsGameTimeHasPassed) {
  const double start = world.GetClock().time;
  cam->Slowmotion(0.1f, 0.05f);
  Step();
  EXPECT_NEAR(world.TimeScale(), 0.85f, 1e-5);
  float previous = world.TimeScale();
  int frames = 1;
  // The length counts in game time, which itself slows. With 1/60 second frames and rate 10, which
  // give the 0.85 above, the clock reads 0.017, 0.031, 0.043 and 0.054, so 0.05 is passed on the
  // fourth frame.
  while (world.GetClock().time < start + 0.05f) {
    EXPECT_FLOAT_EQ(cam->timeScaleTarget, 0.1f) << "at game time " << world.GetClock().time;
    Step();
    ++frames;
    // This holds on the last pass too: the frame that passes the end still eases towards 0.1 and
    // leaves the target at 1, so the rise shows one frame later.
    EXPECT_LT(world.TimeScale(), previous) << "the scale eases down, never jumps";
    previous = world.TimeScale();
  }
  EXPECT_FLOAT_EQ(cam->timeScaleTarget, 1.0f);
  EXPECT_GT(frames, 3) << "game time runs slower than the frames as the scale falls";
  Step();
  EXPECT_GT(world.TimeScale(), previous);
}

// ---- the action clock ------------------------------------------------------------

TEST_F(ActionCamera, ASecondActionBulletDecidesWhenTheActionEnds) {
  const float dt = 1.0f / 64;  // exact in binary, so the end lands on a frame
  cam->ActionBullet(1.0f);
  Step(32, dt);
  cam->ActionBullet(2.0f);
  // The second call counts its full two seconds from its own moment, which is 128 frames. The
  // first call's end would have come after 32 of them.
  for (int i = 0; i < 127; ++i) {
    Step(1, dt);
    ASSERT_TRUE(cam->InAction) << "frame " << i << " after the second call";
  }
  Step(1, dt);
  EXPECT_FALSE(cam->InAction);
  EXPECT_EQ(Switches(), (Flags{true, false, false, true, false}));
}

// ---- cameras held off and restored ----------------------------------------------

TEST_F(ActionCamera, ACameraSwitchedOnDuringTheActionIsOffAfterTheNextFrame) {
  cam->ActionBullet(1.0f);
  // Both are switched on after the action began, so ActionBullet itself cannot be what turns them
  // off; the camera has to repeat it in its frame.
  gunCamera->SetEnabled(true);
  fpCamera->SetEnabled(true);
  Step();
  EXPECT_FALSE(gunCamera->Enabled());
  EXPECT_FALSE(fpCamera->Enabled());
  EXPECT_TRUE(ownCamera->Enabled());
}

enum class End { ClearTarget, Timeout };

struct RestoreCase {
  const char* name;
  Flags before;  // first-person, rifle, own camera; first-person, own listener
  End end;
};

class Restore : public ActionCameraScene, public testing::WithParamInterface<RestoreCase> {};

// The action camera's own switches are restored like the rest: in RifleViewCleared its listener
// starts on and has to be on afterwards, so ending an action cannot simply turn them off.
TEST_P(Restore, EveryCameraAndListenerGetsBackItsStateIncludingTheActionCamerasOwn) {
  const RestoreCase& c = GetParam();
  fpCamera->SetEnabled(c.before[0]);
  gunCamera->SetEnabled(c.before[1]);
  ownCamera->SetEnabled(c.before[2]);
  fpListener->SetEnabled(c.before[3]);
  ownListener->SetEnabled(c.before[4]);

  cam->ActionBullet(0.5f);
  cam->ActionBullet(0.5f);  // a refresh must not capture the action's own state
  Step();
  EXPECT_EQ(Switches(), (Flags{false, false, true, false, true}));
  EXPECT_FALSE(hud->ActiveSelf());

  if (c.end == End::ClearTarget) cam->ClearTarget();
  else StepSeconds(0.5);
  EXPECT_FALSE(cam->InAction);
  EXPECT_FALSE(cam->cameraTemp);
  EXPECT_EQ(Switches(), c.before);
  EXPECT_TRUE(hud->ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(States, Restore,
                         testing::Values(RestoreCase{"SceneDefaultCleared", {true, false, false, true, false}, End::ClearTarget},
                                         RestoreCase{"SceneDefaultTimedOut", {true, false, false, true, false}, End::Timeout},
                                         RestoreCase{"RifleViewCleared", {false, true, false, false, true}, End::ClearTarget},
                                         RestoreCase{"AllOnTimedOut", {true, true, true, false, true}, End::Timeout}),
                         [](const testing::TestParamInfo<RestoreCase>& i) { return std::string(i.param.name); });

class CameraSetChange : public ActionCameraScene, public testing::WithParamInterface<bool> {};

// With a camera added or removed since the action began, ClearTarget leaves the switches as the
// action set them and only drops the capture.
TEST_P(CameraSetChange, RestoresNothingButStillEndsTheCapture) {
  const bool created = GetParam();
  cam->ActionBullet(5.0f);
  if (created) {
    world.CreateObject("LateCamera")->Add<eng::Camera>();
  } else {
    world.Destroy(&gunCamera->Owner());
    Step();
  }
  cam->ClearTarget();
  EXPECT_FALSE(cam->cameraTemp);
  // Switches() reads gunCamera, whose object is gone in the Destroyed case, so the states are
  // checked one by one.
  EXPECT_FALSE(fpCamera->Enabled());
  EXPECT_FALSE(fpListener->Enabled());
  EXPECT_TRUE(ownCamera->Enabled());
  fpCamera->SetEnabled(true);
  Step();
  EXPECT_TRUE(fpCamera->Enabled()) << "no longer held off";
}

INSTANTIATE_TEST_SUITE_P(CameraSet, CameraSetChange, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Created" : "Destroyed"; });

TEST_F(ActionCamera, ClearTargetWithoutAnActionLeavesCamerasAlone) {
  cam->ClearTarget();
  EXPECT_EQ(Switches(), (Flags{true, false, false, true, false}));
}

// ---- following -----------------------------------------------------------------------

struct FollowCase {
  const char* name;
  float followRate, reduceRate;
  bool offsetDecays, cameraMoves;
};

class Following : public ActionCameraScene, public testing::WithParamInterface<FollowCase> {};

TEST_P(Following, OffsetDecaysAtItsOwnRateWhileTheCameraTrailsAtItsOwn) {
  const FollowCase& c = GetParam();
  const Vec3 rest(0, 0.1f, 0), start(2, 2, 0);
  cam->ObjectFollowing = bullet;
  cam->ObjectTarget = target;
  cam->PositionOffset = start;
  cam->FollowingMult = c.followRate;
  cam->FollowingReduceMult = c.reduceRate;
  Step(5);
  EXPECT_EQ(camObject->Position(), kCameraStart) << "no following outside an action";

  cam->ActionBullet(10.0f);
  float gap = glm::distance(cam->PositionOffset, rest);
  for (int i = 0; i < 120; ++i) {
    Step();
    const float now = glm::distance(cam->PositionOffset, rest);
    // Not a strict comparison, because with a reduce rate of 0 the gap keeps its value.
    ASSERT_LE(now, gap);
    gap = now;
  }
  const Vec3 offset = c.offsetDecays ? rest : start;
  EXPECT_LT(glm::distance(cam->PositionOffset, offset), 1e-3f);
  // The bullet stands still at (0, 1.5, 30), so the camera ends near (0, 1.6, 30) by default, near
  // (2, 3.5, 30) with the offset held, and at its start (3, 2, 0) with a following rate of 0.
  const Vec3 place = c.cameraMoves ? bullet->Position() + offset : kCameraStart;
  EXPECT_LT(glm::distance(camObject->Position(), place), 1e-2f);
  EXPECT_EQ(cam->PositionLookAt, target->Position());
  // Allows about 0.8 degrees of error. CameraHeld has to pass this as well: the camera turns to
  // the target even when it does not move.
  EXPECT_GT(glm::dot(camObject->Forward(), glm::normalize(target->Position() - camObject->Position())), 0.9999f);
}

INSTANTIATE_TEST_SUITE_P(Rates, Following,
                         testing::Values(FollowCase{"Defaults", 10, 20, true, true},
                                         FollowCase{"OffsetHeld", 10, 0, false, true},
                                         FollowCase{"CameraHeld", 0, 20, true, false}),
                         [](const testing::TestParamInfo<FollowCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace actioncamera_tests
