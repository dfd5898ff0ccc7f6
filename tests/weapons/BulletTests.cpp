// Bullets in a real scene: the player's rifle, zombies from the game's
// templates, ground, and (where a test wants it) the bullet camera.
#include <gtest/gtest.h>

#include "actioncamera/AP_BulletFollowPreset.h"
#include "actioncamera/AS_ActionCamera.h"
#include "actioncamera/AS_ActionPreset.h"
#include "content/prefabs/Prefabs.h"
#include "gameplay/Enemy.h"
#include "platform/physics.h"
#include "support/GameFixture.h"
#include "weapons/AS_Bullet.h"
#include "weapons/AS_BulletHiter.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"

using namespace holdout;

namespace {

class Bullets : public testing_support::GameFixture {
 protected:
  // The order matters: the player's rifle is built with the bullet template, so the templates come
  // first. The controller's routines are stopped because the tests compare exact numbers of kills
  // and scores.
  void SetUp() override {
    MakeManager();
    world.BuildNow([&] {
      kinds = content::MakeZombieTemplates(world);
      bulletTemplate = content::MakeBulletTemplate(world);
      logic = world.CreateObject("GameLogic")->Add<GameLogic>();
      player = content::BuildPlayer(world, bulletTemplate);
      content::BuildBattlefield(world);
    });
    logic->StopRoutines();
    handle = player->Get<GunHandle>();
    gun = handle->CurrentGun.Get();
    eyes = gun->NormalCamera.Get();
    // The event is static and outlives the fixture, while the handler writes into this fixture's
    // list. The id is kept so that TearDown can take the handler off again.
    scoreId = AS_BulletHiter::OnHitScore.Add([this](int s, Vec3 p) { scores.push_back({s, p}); });
    StepSeconds(1.0);  // the rifle rises into place and is ready
  }
  // Without this, hits in a later test would call a handler whose fixture is gone.
  void TearDown() override { AS_BulletHiter::OnHitScore.RemoveById(scoreId); }

  // A zombie standing still facing the player, moved so that the centre of
  // its `part` lies on the crosshair's line `distance` ahead (`drop` lower).
  Object* ZombieOnTheLine(float distance, const char* part = "Spine", float drop = 0.2f) {
    // The zombie is first spawned on the ground below the aim point and turned to face the player.
    // Its bones then have their world positions, from which the final shift can be measured.
    Vec3 onLine = eyes->Position() + eyes->Forward() * distance;
    Object* z = world.Spawn(*kinds.common, Vec3(onLine.x, 0, onLine.z), eng::LookRotation(Vec3(0, 0, -1)));
    Object* bone = z->FindDescendant(part);
    const eng::Collider* shape = bone->Get<eng::Collider>();
    // The collider's centre is in the bone's own space and has to be transformed before it can be
    // compared with a world point. A bone without a collider is aimed at by its position.
    Vec3 centre = shape ? bone->TransformPoint(shape->center) : bone->Position();
    // The whole zombie moves by the gap between the part and the aim point, height included, so
    // its feet may leave the ground. With the default drop of 0.2 the line passes 0.2 above the
    // part's centre.
    z->SetPosition(z->Position() + (onLine - centre) - Vec3(0, drop, 0));
    // With no speed it keeps its distance while a test waits for the rifle or the bullet.
    z->Get<Enemy>()->Speed = 0;
    return z;
  }

  content::ZombieKinds kinds;
  Object* bulletTemplate = nullptr;
  Object* player = nullptr;
  Object* eyes = nullptr;
  GunHandle* handle = nullptr;
  Gun* gun = nullptr;
  int scoreId = 0;
  std::vector<std::pair<int, Vec3>> scores;
};

// A bullet still in flight when the player dies kills its zombie, but the
// kill is not counted: the game over's count (on the panel and the board) is final.
TEST_F(Bullets, AKillLandingAfterThePlayersDeathIsNotCounted) {
  Ref<Object> zombie = ZombieOnTheLine(10);
  const int kills = logic->numKills;
  handle->Shoot();
  ASSERT_EQ(gun->gunState, 1) << "the shot fired";
  logic->OnDeadPlayer();
  Step();
  EXPECT_FALSE(zombie) << "the zombie died into a ragdoll";
  EXPECT_EQ(logic->numKills, kills);
}

TEST_F(Bullets, ShotAtAZombieTenUnitsAheadKillsItInTheBulletsFirstStep) {
  Object* z = ZombieOnTheLine(10);
  // The kill destroys the object, so the raw pointer must not be used afterwards. The reference
  // turns false instead, and the depth needed for the later check is copied beforehand.
  Ref<Object> zombie = z;
  const float zombieZ = z->Position().z;
  int kills = logic->numKills;
  handle->Shoot();
  ASSERT_EQ(gun->gunState, 1) << "the shot fired";
  Step();  // the bullet begins: its first hit ray reaches 20 units
  EXPECT_EQ(logic->numKills, kills + 1);
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_GT(scores[0].first, 0);
  EXPECT_EQ(logic->totalScore, scores[0].first);
  EXPECT_NEAR(scores[0].second.z, zombieZ, 0.5f) << "the hit point is on the zombie";
  EXPECT_FALSE(zombie) << "the zombie died into a ragdoll";
  EXPECT_FALSE(world.FindAll<eng::RigidBody>().empty());
}

// The zombie's head stands at 40 units, beyond the first ray of 20, so a small error in direction
// would have room to grow into a miss. The second pass stays in the scope entered at its start.
TEST_F(Bullets, ABulletLeavesAlongTheCrosshairScopedOrNot) {
  eng::Camera* cam = eyes->Get<eng::Camera>();
  const eng::Screen& screen = world.GetScreen();
  for (bool scoped : {false, true}) {
    if (scoped) {
      handle->Zoom();
      StepSeconds(1.0);  // the field of view closes on the scope's
      ASSERT_LT(cam->fieldOfView, 31.0f);
    }
    scores.clear();
    // The wait is longer than the cooldown, since a shot before the state is back at 0 would not
    // fire and the checks below would have no bullet to look at.
    StepSeconds(gun->CooldownTime + 1.5);  // ready again after the previous shot's bolt
    ASSERT_EQ(gun->gunState, 0);
    Ref<Object> zombie = ZombieOnTheLine(40, "Head", 0);  // placed as the shot leaves: the scoped view sways
    handle->Shoot();
    ASSERT_EQ(gun->gunState, 1) << "the shot fired";
    std::vector<AS_Bullet*> bullets = world.FindAll<AS_Bullet>();
    ASSERT_EQ(bullets.size(), 1u);
    // This is read before any step, while the bullet is still where the shot put it. Projected
    // through the view camera it must lie within half a pixel of the middle of the screen.
    Vec3 onScreen = cam->WorldToScreen(bullets[0]->Owner().Position());
    EXPECT_NEAR(onScreen.x, screen.width * 0.5f, 0.5f) << "scoped " << scoped;
    EXPECT_NEAR(onScreen.y, screen.height * 0.5f, 0.5f) << "scoped " << scoped;
    // A dot product above 0.99999 allows about a quarter of a degree between the two directions.
    EXPECT_GT(glm::dot(bullets[0]->Owner().Forward(), eyes->Forward()), 0.99999f);
    StepSeconds(0.3);
    EXPECT_FALSE(zombie) << "scoped " << scoped;
    ASSERT_FALSE(scores.empty()) << "scoped " << scoped;
    EXPECT_EQ(scores[0].first, 100) << "a head shot, scoped " << scoped;
  }
}

// At 60 units the zombie is three times as far as the first ray reaches, so the kill has to come
// from a ray cast later in the flight.
TEST_F(Bullets, FlyingBulletHitsAZombieFarAway) {
  Object* z = ZombieOnTheLine(60);
  Ref<Object> zombie = z;
  handle->Shoot();
  StepSeconds(0.5);
  EXPECT_FALSE(zombie) << "hit " << logic->numKills;
  EXPECT_EQ(logic->numKills, 1);
}

// Both zombies lie within the 20 units of the first ray. The first kill must not end the handling
// of the remaining hits, although the bullet is used up by them.
TEST_F(Bullets, TwoZombiesOnOneHitRayAreBothProcessed) {
  ZombieOnTheLine(8);
  ZombieOnTheLine(11);
  handle->Shoot();
  Step();
  EXPECT_EQ(logic->numKills, 2);
  EXPECT_EQ(scores.size(), 2u);
}

// The length is 20 times the time scale, with 0.5 as the floor: 0.1 gives 2, while 0.01 would give
// 0.2 and is raised to 0.5.
TEST_F(Bullets, HitRayShrinksWithTheTimeScaleButNotBelowHalfAUnit) {
  struct Case {
    float scale, length;
  };
  for (Case c : {Case{1.0f, 20.0f}, Case{0.1f, 2.0f}, Case{0.01f, 0.5f}}) {
    world.SetTimeScale(c.scale);
    Object* wall = world.CreateObject("Wall");
    wall->Add<eng::BoxCollider>()->size = Vec3(4, 4, 0.1f);
    Object* b = world.Spawn(*bulletTemplate, Vec3(0, 2, 0), eng::Identity());
    // The wall is 0.1 thick, so at scale 1 its near face is at 19.75 here, just inside the ray,
    // and at 20.15 in the second half, just outside it.
    wall->SetPosition(Vec3(0, 2, c.length - 0.2f));
    Ref<Object> inside = b;
    Step();
    EXPECT_FALSE(inside) << "a wall just inside the ray at scale " << c.scale;
    wall->SetPosition(Vec3(0, 2, 100));
    Object* b2 = world.Spawn(*bulletTemplate, Vec3(0, 2, 0), eng::Identity());
    wall->SetPosition(Vec3(0, 2, c.length + 0.2f));
    // Without force the bullet does not fly towards the wall, so the length of the ray alone
    // decides whether it is hit.
    b2->Get<AS_Bullet>()->ForceShoot = 0;
    Ref<Object> outside = b2;
    Step();
    EXPECT_TRUE(outside) << "a wall just beyond the ray at scale " << c.scale;
    // The wall and the surviving bullet are removed, and a step is run, so that neither can meet
    // the next case's bullet.
    world.Destroy(wall);
    world.Destroy(b2);
    Step();
  }
}

TEST_F(Bullets, ThinTargetsAreHitAtAnyFrameRate) {
  // A 0.3-unit zone across the line of fire at 21 distances, each shot at by
  // one bullet; every frame's hit ray must reach at least as far as the
  // bullet has flown since the previous one.
  Object* plate = world.CreateObject("Plate");
  // The zone is thinner than the distance a fast bullet covers in one frame, so testing only the
  // bullet's position each frame could jump over it.
  plate->Add<eng::BoxCollider>()->size = Vec3(2, 2, 0.3f);
  plate->Add<AS_BulletHiter>()->score = 1;
  // Six units up keeps the line of fire well above the ground.
  const Vec3 muzzle(0, 6, 0);
  for (float fps : {60.0f, 30.0f, 20.0f, 12.0f}) {
    int hits = 0;
    for (int i = 0; i < 21; ++i) {
      // The distances run from 25 to 65 in steps of 2, all beyond the first ray of 20. The spread
      // puts the plate at different points between two frames' positions, which a single distance
      // could miss.
      plate->SetPosition(muzzle + Vec3(0, 0, 25.0f + 2.0f * i));
      scores.clear();
      Ref<Object> b = world.Spawn(*bulletTemplate, muzzle, eng::Identity());
      // The loop ends at the first score, when the bullet is gone, or after 30 frames. The last
      // limit keeps a miss from running on without end.
      for (int f = 0; f < 30 && b && scores.empty(); ++f) Step(1, 1.0f / fps);
      // The comparison adds 1 for exactly one score, so a plate scored twice counts as a failure
      // just as a miss does.
      hits += scores.size() == 1;
      if (b) world.Destroy(b.Get());
      // This extra step lets the destruction take effect before the next bullet is spawned.
      Step(1, 1.0f / fps);
    }
    EXPECT_EQ(hits, 21) << "at " << fps << " frames per second";
  }
}

// The shield at 3 units stands in front of the crate at 6, and one ray meets both. The tag makes
// the bullet ignore the shield without being stopped by it.
TEST_F(Bullets, AnObjectIsProcessedOnceAndPlayerCollidersAreSkipped) {
  Object* shield = world.CreateObject("Shield");
  shield->SetTag("Player");
  shield->Add<eng::BoxCollider>()->size = Vec3(3, 3, 0.2f);
  shield->SetPosition(Vec3(0, 2, 3));
  Object* crate = world.CreateObject("Crate");
  crate->Add<eng::BoxCollider>()->size = Vec3(3, 3, 0.2f);
  crate->SetPosition(Vec3(0, 2, 6));
  auto* zone = crate->Add<Hit_Normal>();
  zone->score = 7;
  Object* b = world.Spawn(*bulletTemplate, Vec3(0, 2, 0), eng::Identity());
  AS_Bullet* flight = b->Get<AS_Bullet>();
  // The bullet has to outlive its first hit, or there would be no later ray to report the crate
  // again.
  flight->DestroyWhenHit = false;
  flight->ForceShoot = 0;
  // The lock is set by hand before each step, so finding it cleared proves that this step's hit
  // did it.
  flight->TargetLocked = true;
  Step();
  EXPECT_EQ(scores.size(), 1u) << "the crate scored once; the player's shield was skipped";
  EXPECT_FALSE(flight->TargetLocked) << "every usable hit clears the lock";
  // The crate comes back into the bullet's path: a later ray reports it again.
  for (int i = 0; i < 3; ++i) {
    // Three units ahead is well inside the ray, so each pass is sure to meet the crate again. The
    // unchanged score shows that the bullet remembers what it has handled.
    crate->SetPosition(b->Position() + Vec3(0, 0, 3));
    flight->TargetLocked = true;
    Step();
    EXPECT_EQ(scores.size(), 1u) << "the crate is not processed again by later rays";
    EXPECT_FALSE(flight->TargetLocked) << "a skipped hit still clears the lock";
  }
}

// Whether there is a main camera is looked up anew each frame and not kept from the first one.
// That is why the second case still shows the bullet, while the third does not show it even at 6
// units.
TEST_F(Bullets, ShownOnceFartherThanFiveUnitsFromTheMainCameraAsItIsEachFrame) {
  struct Case {
    const char* name;
    bool cameraOnAtFirstFrame, cameraOnLater;
    bool shownNear, shownFar;
  };
  // The bullet rises straight up above the eyes; the view camera is the main camera only while it is enabled.
  const Case cases[] = {
      {"camera on", true, true, false, true},
      {"camera switched on after the first frame", false, true, false, true},
      {"camera switched off after the first frame", true, false, false, false},
  };
  eng::Camera* main = eyes->Get<eng::Camera>();
  for (const Case& c : cases) {
    main->SetEnabled(c.cameraOnAtFirstFrame);
    const Vec3 above = eyes->Position();
    // A pitch of -90 degrees turns the bullet straight up, away from zombies and ground, so no hit
    // can end it during the check.
    Object* b = world.Spawn(*bulletTemplate, above + Vec3(0, 4, 0), eng::FromEuler(Vec3(-90, 0, 0)));
    ASSERT_NEAR(b->Forward().y, 1, 1e-4f);
    // Without force it stays where it is put, so the distances of 4 and 6 units are exact and fall
    // on either side of the limit of 5.
    b->Get<AS_Bullet>()->ForceShoot = 0;
    auto* renderer = b->Get<eng::MeshRenderer>();
    Step();
    EXPECT_FALSE(renderer->visible) << c.name << ": hidden at start";
    main->SetEnabled(c.cameraOnLater);
    Step();
    EXPECT_EQ(renderer->visible, c.shownNear) << c.name << ": 4 units from the camera";
    b->SetPosition(above + Vec3(0, 6, 0));
    Step();
    EXPECT_EQ(renderer->visible, c.shownFar) << c.name << ": 6 units from the camera";
    if (c.shownFar) {
      // The bullet is moved back inside the limit, which would hide it again if the distance were
      // applied in both directions.
      b->SetPosition(above + Vec3(0, 4, 0));
      Step();
      EXPECT_TRUE(renderer->visible) << c.name << ": once shown it stays shown";
    }
    world.Destroy(b);
    // The camera is turned back on after the third case, so the fixture's view is left as it was
    // found.
    main->SetEnabled(true);
    Step();
  }
}

// ---- with the bullet camera ---------------------------------------------------

// A preset that writes down every moment a bullet reports, then reacts as the base does.
class RecordingPreset : public AS_ActionPreset {
 public:
  // The name is noted before the base reacts, so the order in the list is the order of the
  // bullet's reports even if the base's reaction leads to another call.
  void Shoot(Object* bullet) override {
    calls.push_back("Shoot");
    AS_ActionPreset::Shoot(bullet);
  }
  void FirstDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) override {
    calls.push_back("FirstDetected");
    AS_ActionPreset::FirstDetected(target, bullet, hiter);
  }
  void TargetDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) override {
    calls.push_back("TargetDetected");
    AS_ActionPreset::TargetDetected(target, bullet, hiter);
  }
  void TargetHited(Object* target, Object* bullet, AS_BulletHiter* hiter) override {
    calls.push_back("TargetHited");
    AS_ActionPreset::TargetHited(target, bullet, hiter);
  }
  void OnBulletDestroy() override {
    calls.push_back("OnBulletDestroy");
    AS_ActionPreset::OnBulletDestroy();
  }
  /// The calls in order, with repeats of one call in a row (several zones on one ray) folded.
  std::vector<std::string> Moments() const {
    // Only neighbours are folded: two TargetDetected in a row become one, but a call that returns
    // after a different one is kept, so a wrong order still shows.
    std::vector<std::string> folded;
    for (const std::string& c : calls)
      if (folded.empty() || folded.back() != c) folded.push_back(c);
    return folded;
  }
  std::vector<std::string> calls;
};

class BulletsWithCamera : public Bullets {
 protected:
  // The base set-up runs first because it provides the player, the rifle and its view camera. The
  // action camera is added here and not there, so the tests above run without one.
  void SetUp() override {
    Bullets::SetUp();
    world.BuildNow([&] {
      actionCamera = content::BuildActionCamera(world)->Get<AS_ActionCamera>();
      recorder = world.CreateObject("Recorder")->Add<RecordingPreset>();
    });
  }
  Object* Wall(float distance) {
    Object* wall = world.CreateObject("Wall");
    wall->Add<eng::BoxCollider>()->size = Vec3(4, 4, 0.2f);
    // The wall takes the rotation of the eyes and so stands square across the line of fire,
    // whatever the view's tilt.
    wall->SetPose(eyes->Position() + eyes->Forward() * distance, eyes->Rotation());
    return wall;
  }
  AS_ActionCamera* actionCamera = nullptr;
  RecordingPreset* recorder = nullptr;
};

// The first case ends inside the first hit ray, before any look ahead, so no detection is
// reported. With the ray cut to 5 the same zombie at 10 goes through the full sequence. A wall at
// 30 hides the zombie at 40 from the nearer look but not from the first one.
TEST_F(BulletsWithCamera, EveryMomentOfAFlightReachesThePreset) {
  struct Case {
    const char* name;
    float zombie, wall, hitRay;  // distances ahead; 0: none
    std::vector<std::string> moments;
  };
  const Case cases[] = {
      {"a zombie inside the first hit ray", 10, 0, 20, {"Shoot", "OnBulletDestroy"}},
      {"a zombie beyond it", 60, 0, 20,
       {"Shoot", "FirstDetected", "TargetDetected", "TargetHited", "OnBulletDestroy"}},
      {"the preset's shorter hit ray", 10, 0, 5,
       {"Shoot", "FirstDetected", "TargetDetected", "TargetHited", "OnBulletDestroy"}},
      {"a wall in front of the zombie", 40, 30, 20, {"Shoot", "FirstDetected", "OnBulletDestroy"}},
      {"nothing on the line", 0, 0, 20, {"Shoot"}},
  };
  // With the recorder as the sole preset, any choice the camera makes ends at it.
  actionCamera->ActionPresets = {recorder};
  for (const Case& c : cases) {
    recorder->calls.clear();
    // The preset's length replaces the bullet's own, which is how the third case shortens the ray.
    recorder->BulletRaylength = c.hitRay;
    // An absent target is an empty reference, so the clean-up below can tell it from one that was
    // placed. It also turns empty when the shot kills the zombie.
    Ref<Object> zombie = c.zombie > 0 ? ZombieOnTheLine(c.zombie) : nullptr;
    Ref<Object> wall = c.wall > 0 ? Wall(c.wall) : nullptr;
    // A pitch of -80 degrees points almost straight up, clear of the ground, so the flight can end
    // by the timer alone. That ending is not reported as a destruction to the preset.
    if (c.zombie == 0) gun->NormalCamera->SetRotation(eng::FromEuler(Vec3(-80, 0, 0)));  // into the sky
    StepSeconds(gun->CooldownTime + 1.5);
    ASSERT_EQ(gun->gunState, 0) << c.name;
    handle->Shoot();
    Step();
    EXPECT_EQ(recorder->ActionCam.Get(), actionCamera) << c.name;
    StepSeconds(3.5);  // past the bullet's life timer
    EXPECT_EQ(recorder->Moments(), c.moments) << c.name;
    if (zombie) world.Destroy(zombie.Get());
    if (wall) world.Destroy(wall.Get());
    // The camera's target and the tilt of the view are reset, since the next case places its
    // zombie and wall along the view.
    actionCamera->ClearTarget();
    gun->NormalCamera->SetLocalRotation(eng::Identity());
    Step();
  }
}

// The zombie at 45 is seen first and starts the slow motion, but the wall at 30 stops the bullet.
// No hit on a target follows that could end the action, so the bullet's own end must do it, or
// time would stay slowed.
TEST_F(BulletsWithCamera, AWallHitAfterADetectionEndsTheActionAtOnce) {
  actionCamera->PresetIndex = 0;  // the ride-along: the first look at a zombie starts the action
  ZombieOnTheLine(45);
  Wall(30);
  handle->Shoot();
  Step();
  ASSERT_TRUE(actionCamera->InAction);
  ASSERT_TRUE(actionCamera->Detected);
  // The bullet must be gone within 60 frames. The guard keeps a bullet that does not end from
  // hanging the run, and the checks below then fail.
  int guard = 0;
  while (!world.FindAll<AS_Bullet>().empty() && ++guard < 60) Step();
  EXPECT_FALSE(actionCamera->InAction) << "the bullet ended on the wall without a reported hit";
  EXPECT_FLOAT_EQ(actionCamera->timeScaleTarget, 1.0f) << "its slow motion is released";
}

// Both zombies are beyond the first hit ray of 20, so the bullet is still flying when the camera
// is checked. The preset must treat the two as one detection, because reacting to the second could
// make it give up the bullet.
TEST_F(BulletsWithCamera, TwoZombiesOnTheFirstLookAreOneDetectionForTheRideAlong) {
  actionCamera->PresetIndex = 0;
  auto* follow = dynamic_cast<AP_BulletFollowPreset*>(actionCamera->ActionPresets[0].Get());
  // The checks below depend on this type, so another preset in first place stops the test before
  // the pointer is used.
  ASSERT_NE(follow, nullptr);
  ZombieOnTheLine(30);
  ZombieOnTheLine(34);
  handle->Shoot();
  Step();  // the bullet starts: first look, then its first look-ahead ray meets the nearer zombie
  std::vector<AS_Bullet*> bullets = world.FindAll<AS_Bullet>();
  ASSERT_EQ(bullets.size(), 1u);
  Object* bullet = &bullets[0]->Owner();
  EXPECT_EQ(bullets[0]->targetcount, 2) << "both zombies' zones were counted";
  EXPECT_TRUE(follow->IsLocked()) << "the ride-along keeps the camera";
  EXPECT_EQ(actionCamera->ObjectFollowing.Get(), bullet);
  EXPECT_FLOAT_EQ(actionCamera->FollowingMult, 100.0f) << "the detection tightened the follow";
  // The nearer zombie is 30 units ahead, so a distance below 4 can tell riding along from having
  // jumped to the target.
  EXPECT_LT(glm::distance(actionCamera->Owner().Position(), bullet->Position()), 4.0f)
      << "the camera rides with the bullet, not at the zombie";
}

}  // namespace
