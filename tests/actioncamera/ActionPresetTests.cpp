// The four presets' reactions to a bullet's moments, the base hooks they all
// share, and the lock one preset object shares between its bullets.
#include <ostream>

#include "ActionCameraScene.h"

namespace actioncamera_tests {
namespace {

enum class Kind { BulletFollow, FastHit, HitSlow, SlowHit };
enum class Hook { Shoot, FirstDetected, TargetDetected, TargetHited };
// Where the camera ends up: the framing moves, or where it stood.
enum class Place { Stays, Focus, FocusOnTarget, Impact, Chase };
enum class Look { Unchanged, Target, Bullet };
enum class Follow { Unchanged, Bullet, Cleared };

struct State {
  bool inAction = false;
  bool following = false;  // something else is followed already
  bool locked = false;     // this preset took the camera earlier in the shot
  bool detected = false;
};

// A default Reaction, written {} in the table, expects the hook to leave the camera as arranged.
// Zero in act or slowScale means no such call. The rates 10 and 20 are the ones Arrange sets, so a
// row names them only when the hook changes them, as FollowDetectWhileRidingTightens does with 100
// and 80.
struct Reaction {
  float act = 0;                    // expected action length; 0: no ActionBullet
  float slowScale = 0, slowFor = 0;  // expected Slowmotion; 0: none
  Place place = Place::Stays;
  Look look = Look::Unchanged;
  Follow follow = Follow::Unchanged;
  bool lockedAfter = false;
  float followRate = 10, reduceRate = 20;
};

struct ReactionCase {
  const char* name;
  Kind kind;
  Hook hook;
  State state;
  Reaction expect;
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const ReactionCase& c) { return os << c.name; }

// No table row expects 9, 0.77 or 7, so a hook that wrote these fields cannot be mistaken for one
// that left them alone.
constexpr float kNoAct = 9.0f;                         // TimeDuration left by the arrangement
constexpr float kNoSlowScale = 0.77f, kNoSlowFor = 7.0f;  // slow motion left by the arrangement

class PresetScene : public ActionCameraScene {
 protected:
  // These two objects serve only as identities: a hook that keeps the old target or the old
  // followed object can be told apart from one that clears it or puts in the bullet or the head.
  PresetScene() {
    previous = world.CreateObject("PreviousTarget");
    tracer = world.CreateObject("Tracer");
  }

  AS_ActionPreset* Preset(Kind k) const {
    switch (k) {
      case Kind::BulletFollow: return bulletFollow;
      case Kind::FastHit: return fastHit;
      case Kind::HitSlow: return hitSlow;
      case Kind::SlowHit: return slowHit;
    }
    return nullptr;
  }
  // FastHit is answered with false without being asked, so lockedAfter has to stay false in its
  // rows.
  bool Locked(Kind k) const {
    switch (k) {
      case Kind::BulletFollow: return bulletFollow->IsLocked();
      case Kind::HitSlow: return hitSlow->IsLocked();
      case Kind::SlowHit: return slowHit->IsLocked();
      case Kind::FastHit: break;
    }
    return false;
  }
  /// The hook by which each locking preset takes the camera for a shot.
  void Lock(Kind k, Object* shot) {
    // Taking the camera works only while no action runs: in the table, FirstDetected during an
    // action just releases BulletFollow's lock, and TargetDetected during one does nothing for
    // HitSlow and SlowHit. Call this before starting an action.
    if (k == Kind::BulletFollow) Preset(k)->FirstDetected(target, shot, zone);
    else Preset(k)->TargetDetected(target, shot, zone);
  }
  void Call(Kind k, Hook h) {
    AS_ActionPreset* p = Preset(k);
    switch (h) {
      case Hook::Shoot: p->Shoot(bullet); break;
      case Hook::FirstDetected: p->FirstDetected(target, bullet, zone); break;
      case Hook::TargetDetected: p->TargetDetected(target, bullet, zone); break;
      case Hook::TargetHited: p->TargetHited(target, bullet, zone); break;
    }
  }

  /// Puts the camera and the preset into `s`, with sentinels that show what the hook changed.
  void Arrange(Kind k, const State& s) {
    // The order matters. Shoot clears an earlier lock, Lock then takes the idle camera, and
    // ClearTarget ends the action that this started but leaves the lock in place. Taking the
    // camera also changes slow motion, the target, Detected and the pose, and for BulletFollow the
    // follow rates and offset, so all of these are set only afterwards.
    Preset(k)->Shoot(bullet);
    if (s.locked) {
      Lock(k, bullet);
      ASSERT_TRUE(Locked(k));
      cam->ClearTarget();
    }
    cam->Slowmotion(kNoSlowScale, kNoSlowFor);
    cam->FollowingMult = 10;
    cam->FollowingReduceMult = 20;
    cam->PositionOffset = Vec3(0);
    // Both branches leave TimeDuration at 9, but only ActionBullet starts an action. The test can
    // then check the duration in the same way for either state.
    if (s.inAction) cam->ActionBullet(kNoAct);
    else cam->TimeDuration = kNoAct;
    cam->ObjectTarget = previous;
    cam->ObjectFollowing = s.following ? tracer : nullptr;
    cam->ObjectTargetRoot = nullptr;
    cam->Detected = s.detected;
    cam->HitTarget = false;
    camObject->SetPose(kCameraStart, eng::Identity());
  }

  /// The camera pose a framing move gives from kCameraStart.
  std::pair<Vec3, eng::Quat> PoseOf(Place p) const {
    // The head faces the player along -z, so front is (0, 0, -5) and focus is (0, 1.6, 50) + (0.2,
    // 0.1, 0) + (0, 0, -5) = (0.2, 1.7, 45). Impact takes the same step from the bullet and gives
    // (0, 1.5, 25).
    const Vec3 front = target->Forward() * 5.0f;
    const Vec3 focus = target->Position() + kFocusOffset + front;
    // The turn is measured from where the camera stood, not from where it ends up. For Focus the
    // direction is (0, 1.5, 30) - (3, 2, 0) = (-3, -0.5, 30), so a preset that moved first and
    // turned afterwards would fail ExpectPose.
    auto from = [](Vec3 point) { return eng::LookRotation(point - kCameraStart); };
    switch (p) {
      case Place::Focus: return {focus, from(bullet->Position())};
      case Place::FocusOnTarget: return {focus, from(target->Position())};
      case Place::Impact: return {bullet->Position() + front, from(target->Position())};
      case Place::Chase: return {bullet->Position(), from(bullet->Position())};
      case Place::Stays: break;
    }
    return {kCameraStart, eng::Identity()};
  }
  void ExpectPose(Place p) const {
    auto [position, rotation] = PoseOf(p);
    EXPECT_LT(glm::distance(camObject->Position(), position), 1e-4f) << "placement " << int(p);
    // A quaternion and its negative are the same rotation, hence the absolute value. The limit
    // allows about half a degree.
    EXPECT_GT(std::abs(glm::dot(camObject->Rotation(), rotation)), 1 - 1e-5f) << "turn of placement " << int(p);
  }

  Object* previous = nullptr;
  Object* tracer = nullptr;
};

class Reactions : public PresetScene, public testing::WithParamInterface<ReactionCase> {};

TEST_P(Reactions, HookInStateGivesTheExpectedFraming) {
  const ReactionCase& c = GetParam();
  Arrange(c.kind, c.state);
  // A failed ASSERT inside Arrange returns only from Arrange, so the test has to stop itself here
  // or it would call the hook in a wrong state.
  if (HasFatalFailure()) return;
  Call(c.kind, c.hook);
  const Reaction& r = c.expect;

  if (r.act > 0) {
    EXPECT_FLOAT_EQ(cam->TimeDuration, r.act);
    EXPECT_TRUE(cam->InAction);
    EXPECT_TRUE(ownCamera->Enabled());
  } else {
    // The hook must neither restart the clock nor end a running action: the 9 seconds stay, and
    // InAction is still what the state asked for.
    EXPECT_FLOAT_EQ(cam->TimeDuration, kNoAct);
    EXPECT_EQ(cam->InAction, c.state.inAction);
  }
  EXPECT_FLOAT_EQ(cam->timeScaleTarget, r.slowScale > 0 ? r.slowScale : kNoSlowScale);
  EXPECT_FLOAT_EQ(cam->SlowTimeDuration, r.slowScale > 0 ? r.slowFor : kNoSlowFor);
  ExpectPose(r.place);

  Object* look = r.look == Look::Target ? target : (r.look == Look::Bullet ? bullet : previous);
  EXPECT_EQ(cam->ObjectTarget.Get(), look);
  Object* followed = r.follow == Follow::Bullet    ? bullet
                     : r.follow == Follow::Cleared ? nullptr
                                                   : (c.state.following ? tracer : nullptr);
  EXPECT_EQ(cam->ObjectFollowing.Get(), followed);
  EXPECT_EQ(Locked(c.kind), r.lockedAfter);
  EXPECT_FLOAT_EQ(cam->FollowingMult, r.followRate);
  EXPECT_FLOAT_EQ(cam->FollowingReduceMult, r.reduceRate);
  if (r.place == Place::Chase) {
    // The chase places the camera on the bullet itself and only sets this offset, two units along
    // each of the bullet's right and up axes. Following opens the distance on later frames, so
    // ExpectPose still sees the bare bullet position.
    EXPECT_EQ(cam->PositionOffset, (bullet->Right() + bullet->Up()) * 2.0f);
  }

  // The base hooks record every detection and hit, whatever the preset did.
  const bool detection = c.hook == Hook::FirstDetected || c.hook == Hook::TargetDetected;
  // Detected may already be true from the state and must survive, while HitTarget and the root
  // start out false and null. A hit alone therefore must not set Detected, and Shoot must leave
  // the root null.
  EXPECT_EQ(cam->Detected, c.state.detected || detection);
  EXPECT_EQ(cam->HitTarget, c.hook == Hook::TargetHited);
  EXPECT_EQ(cam->ObjectTargetRoot.Get(), c.hook == Hook::Shoot ? nullptr : zombie);
}

constexpr State kIdle{};
// Members left out keep their false defaults, and those named must follow the order in which State
// declares them.
constexpr State kShowing{.inAction = true};
constexpr State kRiding{.inAction = true, .following = true, .locked = true};
constexpr State kTookIt{.inAction = true, .locked = true, .detected = true};
// Unlike kTookIt, the detection was recorded but the preset never took the camera. At the hit,
// kTookIt leaves the camera where it is, whereas this state makes HitSlow cut to the impact and
// SlowHit to the focus point.
constexpr State kDetectedOnly{.detected = true};

// clang-format off
const ReactionCase kReactions[] = {
  // Riding along with the bullet.
  {"FollowShootUnlocks", Kind::BulletFollow, Hook::Shoot, kRiding, {}},
  {"FollowFirstLookStartsRide", Kind::BulletFollow, Hook::FirstDetected, kIdle,
   {1.0f, 0.3f, 0.5f, Place::Chase, Look::Bullet, Follow::Bullet, true, 20, 30}},
  {"FollowFirstLookDuringActionOnlyUnlocks", Kind::BulletFollow, Hook::FirstDetected, {.inAction = true, .locked = true}, {}},
  {"FollowDetectWhileRidingTightens", Kind::BulletFollow, Hook::TargetDetected, kRiding,
   {2.0f, 0.3f, 0.2f, Place::Stays, Look::Target, Follow::Unchanged, true, 100, 80}},
  {"FollowDetectLockedNotRidingCuts", Kind::BulletFollow, Hook::TargetDetected, {.inAction = true, .locked = true},
   {2.0f, 0.1f, 0.05f, Place::Focus, Look::Target, Follow::Unchanged, true}},
  {"FollowDetectRidingUnlockedCuts", Kind::BulletFollow, Hook::TargetDetected, {.inAction = true, .following = true},
   {2.0f, 0.1f, 0.05f, Place::Focus, Look::Target}},
  {"FollowDetectIdleCuts", Kind::BulletFollow, Hook::TargetDetected, kIdle,
   {2.0f, 0.1f, 0.05f, Place::Focus, Look::Target}},
  {"FollowHitWhileRidingStays", Kind::BulletFollow, Hook::TargetHited, kRiding,
   {0.2f, 0.1f, 0.2f, Place::Stays, Look::Target, Follow::Cleared, true}},
  {"FollowHitUnlockedCutsToImpact", Kind::BulletFollow, Hook::TargetHited, {.inAction = true, .following = true},
   {1.2f, 0.01f, 0.034f, Place::Impact, Look::Target, Follow::Cleared}},
  {"FollowHitIdleCutsToImpact", Kind::BulletFollow, Hook::TargetHited, kIdle,
   {1.2f, 0.01f, 0.034f, Place::Impact, Look::Target, Follow::Cleared}},
  // No slow motion.
  {"FastShootNothing", Kind::FastHit, Hook::Shoot, kShowing, {}},
  {"FastFirstLookPresetsTarget", Kind::FastHit, Hook::FirstDetected, kIdle, {.look = Look::Target}},
  {"FastFirstLookDuringAction", Kind::FastHit, Hook::FirstDetected, kShowing, {}},
  {"FastDetectNothing", Kind::FastHit, Hook::TargetDetected, kIdle, {}},
  {"FastHitIdle", Kind::FastHit, Hook::TargetHited, kIdle, {1.0f, 0, 0, Place::FocusOnTarget, Look::Target}},
  {"FastHitDuringAction", Kind::FastHit, Hook::TargetHited, {.inAction = true, .following = true, .detected = true},
   {1.0f, 0, 0, Place::FocusOnTarget, Look::Target}},
  // Short dip on detection, deep slow motion at the hit.
  {"HitSlowShootUnlocks", Kind::HitSlow, Hook::Shoot, {.locked = true}, {}},
  {"HitSlowFirstLookPresetsTarget", Kind::HitSlow, Hook::FirstDetected, kIdle, {.look = Look::Target}},
  {"HitSlowFirstLookDuringAction", Kind::HitSlow, Hook::FirstDetected, kShowing, {}},
  {"HitSlowDetectIdleTakesCamera", Kind::HitSlow, Hook::TargetDetected, kIdle,
   {1.0f, 0.1f, 0.05f, Place::Focus, Look::Target, Follow::Unchanged, true}},
  {"HitSlowDetectDuringActionNothing", Kind::HitSlow, Hook::TargetDetected, kShowing, {}},
  {"HitSlowHitAfterTakingStays", Kind::HitSlow, Hook::TargetHited, kTookIt,
   {1.2f, 0.01f, 0.034f, Place::Stays, Look::Target, Follow::Unchanged, true}},
  {"HitSlowHitDuringOtherActionFocuses", Kind::HitSlow, Hook::TargetHited, {.inAction = true, .detected = true},
   {1.2f, 0.01f, 0.034f, Place::Focus, Look::Target}},
  {"HitSlowHitAfterFirstLookOnlyImpact", Kind::HitSlow, Hook::TargetHited, kDetectedOnly,
   {1.2f, 0.01f, 0.034f, Place::Impact, Look::Target}},
  // A full second of slow motion on detection; the hit decides by Detected.
  {"SlowHitShootUnlocks", Kind::SlowHit, Hook::Shoot, {.locked = true}, {}},
  {"SlowHitFirstLookPresetsTarget", Kind::SlowHit, Hook::FirstDetected, kIdle, {.look = Look::Target}},
  {"SlowHitDetectIdleTakesCamera", Kind::SlowHit, Hook::TargetDetected, kIdle,
   {1.0f, 0.1f, 1.0f, Place::Focus, Look::Target, Follow::Unchanged, true}},
  {"SlowHitDetectDuringActionNothing", Kind::SlowHit, Hook::TargetDetected, kShowing, {}},
  {"SlowHitHitAfterTakingStays", Kind::SlowHit, Hook::TargetHited, kTookIt,
   {1.0f, 0.1f, 0.05f, Place::Stays, Look::Target, Follow::Unchanged, true}},
  {"SlowHitHitAfterFirstLookOnlyFocuses", Kind::SlowHit, Hook::TargetHited, kDetectedOnly,
   {1.0f, 0.1f, 0.05f, Place::Focus, Look::Target}},
  {"SlowHitHitUndetectedImpact", Kind::SlowHit, Hook::TargetHited, kIdle,
   {1.5f, 0.01f, 0.05f, Place::Impact, Look::Target}},
  {"SlowHitHitUndetectedDuringActionImpact", Kind::SlowHit, Hook::TargetHited, kShowing,
   {1.5f, 0.01f, 0.05f, Place::Impact, Look::Target}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, Reactions, testing::ValuesIn(kReactions),
                         [](const testing::TestParamInfo<ReactionCase>& i) { return std::string(i.param.name); });

// ---- the base hook at the bullet's end ---------------------------------------------

struct DestroyCase {
  const char* name;
  bool detected, hit;
  float targetAfter;
  bool inActionAfter;
};

class BulletDestroy : public PresetScene, public testing::WithParamInterface<DestroyCase> {};

// A recorded hit keeps the slow motion target at 0.1 and the action running, with or without a
// detection. Without a hit the target goes back to 1, and the action ends only if a detection was
// recorded; Unreported therefore keeps the camera until its second has run out.
TEST_P(BulletDestroy, WithoutAReportedHitReleasesSlowMotionAndAfterADetectionEndsTheAction) {
  const DestroyCase& c = GetParam();
  cam->ActionBullet(1.0f);
  cam->Slowmotion(0.1f, 1.0f);
  cam->Detected = c.detected;
  cam->HitTarget = c.hit;
  hitSlow->OnBulletDestroy();
  EXPECT_FLOAT_EQ(cam->timeScaleTarget, c.targetAfter);
  EXPECT_EQ(cam->InAction, c.inActionAfter);
  EXPECT_EQ(ownCamera->Enabled(), c.inActionAfter);
  // The first-person camera was on before the action, so it is on again exactly when the action
  // has ended.
  EXPECT_EQ(fpCamera->Enabled(), !c.inActionAfter);
}

INSTANTIATE_TEST_SUITE_P(Flags, BulletDestroy,
                         testing::Values(DestroyCase{"Unreported", false, false, 1.0f, true},
                                         DestroyCase{"DetectedNotHit", true, false, 1.0f, false},
                                         DestroyCase{"DetectedAndHit", true, true, 0.1f, true},
                                         DestroyCase{"HitOnly", false, true, 0.1f, true}),
                         [](const testing::TestParamInfo<DestroyCase>& i) { return std::string(i.param.name); });

// ---- the shared lock ------------------------------------------------------------------

struct SharedLockCase {
  const char* name;
  Kind kind;
  bool secondShot;
};

class SharedLock : public PresetScene, public testing::WithParamInterface<SharedLockCase> {};

// With one shot the lock is still held at the hit, so the preset keeps the view it already has.
// With two, Shoot for the second bullet releases the lock that the first bullet took, and the
// first bullet's hit then frames the scene anew. The lock belongs to the preset, so the bullet
// passed in makes no difference.
TEST_P(SharedLock, ASecondShotClearsTheLockSoTheFirstBulletsHitMovesTheCamera) {
  const Kind kind = GetParam().kind;
  const bool secondShot = GetParam().secondShot;
  Object* second = world.CreateObject("SecondBullet");
  Preset(kind)->Shoot(bullet);
  Lock(kind, bullet);
  if (secondShot) Preset(kind)->Shoot(second);
  EXPECT_EQ(Locked(kind), !secondShot);

  const Vec3 away(0, 50, 0);
  // No frame runs between here and the check, so only the hook can move the camera. The point lies
  // far from the impact and focus places, which are both below a height of 2, so a framing move is
  // bound to show.
  camObject->SetPosition(away);
  Preset(kind)->TargetHited(target, bullet, zone);
  EXPECT_EQ(camObject->Position() != away, secondShot);
}

INSTANTIATE_TEST_SUITE_P(Presets, SharedLock,
                         testing::Values(SharedLockCase{"FollowOneShot", Kind::BulletFollow, false},
                                         SharedLockCase{"FollowTwoShots", Kind::BulletFollow, true},
                                         SharedLockCase{"HitSlowOneShot", Kind::HitSlow, false},
                                         SharedLockCase{"HitSlowTwoShots", Kind::HitSlow, true},
                                         SharedLockCase{"SlowHitOneShot", Kind::SlowHit, false},
                                         SharedLockCase{"SlowHitTwoShots", Kind::SlowHit, true}),
                         [](const testing::TestParamInfo<SharedLockCase>& i) { return std::string(i.param.name); });

// ---- without an action camera ------------------------------------------------------------

TEST_F(PresetScene, EveryHookFindsTheCameraAtStartAndDoesNothingWithoutOne) {
  for (Kind k : {Kind::BulletFollow, Kind::FastHit, Kind::HitSlow, Kind::SlowHit}) {
    AS_ActionPreset* p = Preset(k);
    // The link is checked before it is cut, which proves that each preset had found the camera and
    // that the silence afterwards comes from the missing link.
    EXPECT_EQ(p->ActionCam.Get(), cam);
    p->ActionCam = nullptr;
    for (Hook h : {Hook::Shoot, Hook::FirstDetected, Hook::TargetDetected, Hook::TargetHited}) Call(k, h);
    p->OnBulletDestroy();
  }
  // These are the scene's untouched starting values. One hook that still reached the camera would
  // leave a trace here, since the base hooks record detections and hits even when a preset does
  // nothing else.
  EXPECT_FALSE(cam->InAction);
  EXPECT_FALSE(cam->Detected);
  EXPECT_FALSE(cam->HitTarget);
  EXPECT_EQ(cam->ObjectTarget.Get(), nullptr);
  EXPECT_EQ(camObject->Position(), kCameraStart);
  EXPECT_FLOAT_EQ(cam->timeScaleTarget, 1.0f);
}

TEST_F(PresetScene, TerrainFloorKeepsThePositionAndNoTerrainGivesTheStartPoint) {
  const Vec3 p(4, 5, 6);
  EXPECT_EQ(fastHit->TerrainFloor(p), p);
  eng::LogCapture log;
  // The caller gets a usable point even when there is no ground to find: the start point comes
  // back unchanged and the absence is only logged.
  EXPECT_EQ(fastHit->PositionOnTerrain(p).point, p);
  EXPECT_TRUE(log.Contains("No Terrain", eng::LogLevel::Info));
}

struct GroundCase {
  const char* name;
  Vec3 from;
  bool hits;
};

class GroundBelow : public PresetScene, public testing::WithParamInterface<GroundCase> {};

TEST_P(GroundBelow, PositionOnTerrainIsTheGroundStraightDownOrTheStartPoint) {
  const GroundCase& c = GetParam();
  Object* ground = nullptr;
  world.BuildNow([&] {
    ground = world.CreateObject("Ground");
    // The box is 1 high and centred at -0.5, so its top lies at height 0, and it reaches 50 units
    // to each side. From (3, 10, 4) the ray lands on (3, 0, 4); from (3, -10, 4) it starts below
    // the box, and at x = 300 it passes beside it.
    ground->SetPosition(Vec3(0, -0.5f, 0));
    // A terrain exists in all three cases, so the two misses test a ray that finds nothing, not
    // the "No Terrain" path of the test above.
    ground->Add<eng::Terrain>();
    ground->Add<eng::BoxCollider>()->size = Vec3(100, 1, 100);
  });
  Step();
  eng::RayHit hit = fastHit->PositionOnTerrain(c.from);
  if (c.hits) {
    EXPECT_LT(glm::distance(hit.point, Vec3(c.from.x, 0, c.from.z)), 1e-3f);
    EXPECT_EQ(hit.object.Get(), ground);
  } else {
    EXPECT_EQ(hit.point, c.from);
    // On a miss the point is just the start point, so the null object is what tells a caller that
    // no ground was hit.
    EXPECT_EQ(hit.object.Get(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Rays, GroundBelow,
                         testing::Values(GroundCase{"Above", Vec3(3, 10, 4), true},
                                         GroundCase{"BelowTheGround", Vec3(3, -10, 4), false},
                                         GroundCase{"BesideTheGround", Vec3(300, 10, 4), false}),
                         [](const testing::TestParamInfo<GroundCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace actioncamera_tests
