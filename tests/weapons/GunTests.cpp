// The rifle's fire rate, bolt and reload cycle, scope and aim hand-off.
#include <gtest/gtest.h>

#include <cmath>

#include "support/PlayerFixture.h"

using namespace holdout;

namespace {

// Drives one rifle through direct calls and fixed time steps, then reads its public state. Each
// test builds a player with BuildPlayer, whose optional callback adjusts the gun's settings, and
// advances the world with Step or StepTo. In the gunState values checked here, 0 is ready, 1
// cooling down after a shot, 2 bolting, 3 waiting to reload and 4 reloading. Timed changes of
// state need frames to run, so the tests step before they look for them.
class Rifle : public testing_support::PlayerFixture {};

// The times and the rate are binary fractions, so 0.5 + 0.25 is exactly 0.75 and the refusal there
// tests a strict comparison. The try at 0.125 fails because it is not past 0 + 0.25.
TEST_F(Rifle, FireRateRefusesAShotAtExactlyItsLimit) {
  BuildPlayer([](Gun& g) {
    g.SemiAuto = true;
    g.FireRate = 0.25f;
  });
  StepTo(0.125);
  gun->Shoot();
  EXPECT_FLOAT_EQ(gun->timefire, 0.0f) << "the first shot waits for the fire rate from time 0";
  StepTo(0.5);
  gun->Shoot();
  EXPECT_FLOAT_EQ(gun->timefire, 0.5f);
  // Read after the accepted shot, whose replacement round has already left the magazine.
  int clip = gun->Clip;
  StepTo(0.625);  // 0.125 after the shot
  gun->Shoot();
  StepTo(0.75);  // exactly timefire + FireRate: still refused
  gun->Shoot();
  EXPECT_EQ(gun->Clip, clip);
  StepTo(0.875);
  gun->Shoot();
  EXPECT_EQ(gun->Clip, clip - 1) << "a semi-automatic shot chambers from the magazine at once";
  EXPECT_EQ(gun->gunState, 0);
}

TEST_F(Rifle, BoltActionCycleTakesTheLastCartridgeThenReloads) {
  BuildPlayer([](Gun& g) {
    // One round in the magazine and one in the chamber cover both paths: the first shot bolts the
    // last round in, and the second finds nothing to bolt and must reload.
    g.Clip = 1;
    g.AmmoIn = 1;
  });
  StepTo(0.5);
  gun->Shoot();
  EXPECT_EQ(gun->gunState, 1);
  EXPECT_EQ(gun->AmmoIn, 0);
  StepTo(0.5 + 0.75);
  EXPECT_EQ(gun->gunState, 1) << "cooling down for CooldownTime";
  Step(1, kDt);  // game time >= shot + 0.8
  EXPECT_EQ(gun->gunState, 0) << "the ready state shows for at least a frame";
  Step(1, kDt);
  EXPECT_EQ(gun->gunState, 2) << "bolting";
  EXPECT_EQ(gun->Clip, 0);
  // The guard ends the loop after 39 steps, so a stuck state fails the next check instead of
  // hanging the run.
  int guard = 0;
  while (gun->gunState == 2 && ++guard < 40) Step(1, kDt);
  EXPECT_EQ(gun->gunState, 0);
  EXPECT_EQ(gun->AmmoIn, 1);
  EXPECT_TRUE(gun->boltout) << "the shell was ejected on the way";
  gun->Shoot();
  guard = 0;
  while (gun->gunState != 4 && ++guard < 40) Step(1, kDt);
  EXPECT_EQ(gun->gunState, 4) << "empty chamber and magazine lead to a reload";
}

TEST_F(Rifle, ReloadIsIgnoredUnlessReady) {
  BuildPlayer();
  StepTo(0.5);
  gun->Shoot();
  ASSERT_EQ(gun->gunState, 1);
  // Both entry points are tried during the cooldown, the gun's own and the handle's; the gun's is
  // tried again while it bolts.
  gun->Reload();
  handle->Reload();
  EXPECT_EQ(gun->gunState, 1);
  int guard = 0;
  while (gun->gunState != 2 && ++guard < 40) Step(1, kDt);
  gun->Reload();
  EXPECT_EQ(gun->gunState, 2);
}

TEST_F(Rifle, FiniteReloadTakesWhatIsLeftAndDropsTheOldMagazine) {
  struct Case {
    int clip, pack, wantClip, wantPack;
  };
  // The 10 old rounds are lost, not added: 25 spares give a magazine of 25 and leave 0, while 70
  // spares fill it to 30 and leave 40.
  for (Case c : {Case{10, 25, 25, 0}, Case{10, 70, 30, 40}}) {
    BuildPlayer([&](Gun& g) {
      g.InfinityAmmo = false;
      g.Clip = c.clip;
      g.AmmoPack = c.pack;
    });
    gun->Reload();
    int guard = 0;
    // Steps before it tests, so the loop can't end on the ready state the rifle was in when the
    // reload was requested.
    do Step(1, kDt);
    while (gun->gunState != 0 && ++guard < 40);
    EXPECT_EQ(gun->Clip, c.wantClip);
    EXPECT_EQ(gun->AmmoPack, c.wantPack);
    world.Destroy(player);
    Step();
  }
}

TEST_F(Rifle, NoReloadPoseOrNoSparesWaitsForever) {
  struct Case {
    const char* name;
    bool withReloadPose;
    int spares;
  };
  for (Case c : {Case{"no reload pose", false, 90}, Case{"no spares", true, 0}}) {
    BuildPlayer([&](Gun& g) { g.AmmoPack = c.spares; }, c.withReloadPose);
    gun->Reload();
    Step(40, kDt);
    // State 3 still holds after 40 frames, and it also blocks the trigger, which is why the
    // chambered round stays.
    EXPECT_EQ(gun->gunState, 3) << c.name;
    EXPECT_EQ(gun->Clip, 30) << c.name << ": the magazine is not replaced";
    gun->Shoot();
    EXPECT_EQ(gun->AmmoIn, 1) << c.name << ": no shot while a reload waits";
    world.Destroy(player);
    Step();
  }
}

TEST_F(Rifle, ZoomControls) {
  BuildPlayer([](Gun& g) {
    g.ZoomFOVLists = {30, 15, 5};
    g.AmmoIn = 5;
  });
  EXPECT_EQ(gun->AmmoIn, 1) << "a chamber holds one";
  // The index moves one place per call although the argument is 2, and it stops at 2, the last of
  // the three entries.
  for (int expected : {1, 2, 2}) {
    gun->ZoomDelta(2);
    EXPECT_EQ(gun->IndexZoom, expected);
  }
  gun->SetZoom(0.5f);
  EXPECT_FLOAT_EQ(gun->zoom, 17.5f);
  // Taken before the scope goes up, as the start value for the frame. From 60, for example, one
  // frame would give 60 - 4.25 = 55.75.
  float fov = view->fieldOfView;
  handle->Zoom();
  Step(1, kDt);
  EXPECT_FLOAT_EQ(view->fieldOfView, fov + (17.5f - fov) / 10) << "a tenth of the gap per frame";
  // The refused switch still has an effect: the rifle stays current but turns inactive, which the
  // slider check below needs.
  handle->SwitchGun(7);
  EXPECT_FALSE(gun->Active);
  EXPECT_EQ(handle->CurrentGun.Get(), gun) << "an index out of range keeps the old rifle";
  gun->SetZoom(1.0f);
  EXPECT_FLOAT_EQ(gun->zoom, 17.5f) << "an inactive rifle ignores the slider";
}

TEST_F(Rifle, ScopedSensitivityReachesTheAimControllerOneFrameLater) {
  BuildPlayer();
  Step(1, kDt);
  EXPECT_FLOAT_EQ(aim->sensitivityXMult, gun->MouseSensitive);
  handle->Zoom();
  // The rifle hands over MouseSensitiveZoom before it works out the new value, so this frame
  // delivers 0.3 and stores 4.8 for the next.
  Step(1, kDt);
  EXPECT_FLOAT_EQ(aim->sensitivityXMult, 0.3f) << "this frame hands over the old scoped value";
  EXPECT_TRUE(aim->Noise);
  EXPECT_FLOAT_EQ(gun->MouseSensitiveZoom, 4.8f);
  Step(1, kDt);
  EXPECT_FLOAT_EQ(aim->sensitivityXMult, 4.8f);
  gun->SetZoom(1.0f);
  // Two frames for the same reason: one works out 0.8 from the new zoom and the next delivers it.
  Step(2, kDt);
  EXPECT_FLOAT_EQ(aim->sensitivityYMult, 0.8f);
}

TEST_F(Rifle, StartingAReloadDropsTheScopeInThatFrame) {
  BuildPlayer();
  handle->Zoom();
  // Two frames bring the scoped sensitivity through to the aim controller, so the reset below is a
  // real change.
  Step(2, kDt);
  gun->Reload();
  Step(1, kDt);
  EXPECT_FALSE(gun->Zooming);
  EXPECT_FLOAT_EQ(aim->sensitivityXMult, gun->MouseSensitive);
  EXPECT_FALSE(aim->Noise);
}

TEST_F(Rifle, SoundPitchFollowsTheTimeScaleDownToHalf) {
  BuildPlayer();
  struct Case {
    float scale, pitch;
  };
  // Pitch is the time scale with a floor of 0.5, so 0.2 is raised to 0.5 while 0.8 passes
  // unchanged.
  for (Case c : {Case{0.2f, 0.5f}, Case{0.8f, 0.8f}, Case{1.0f, 1.0f}}) {
    world.SetTimeScale(c.scale);
    Step(1, kDt);
    EXPECT_FLOAT_EQ(gun->audiosource->pitch, c.pitch) << c.scale;
  }
}

TEST_F(Rifle, ShotKicksTheViewAndSpawnsNothingWithoutABulletTemplate) {
  BuildPlayer();
  StepTo(0.5);
  size_t objects = world.ObjectCount();
  gun->Shoot();
  EXPECT_FLOAT_EQ(aim->StunY(), gun->KickPower);
  EXPECT_EQ(world.ObjectCount(), objects);
  EXPECT_EQ(gun->AmmoIn, 0) << "the shot still uses a cartridge";
}

TEST_F(Rifle, EachPhysicsStepSwaysTheRifleByTheBodySpeedAndTheViewsTurn) {
  struct Case {
    float speed;  // of the motor's body, units per second
    float F, A;   // the sway's frequency factor and amplitude
  };
  // Half the body speed, clamped to [0, 10], picks the sway: above 5, below 2, or between.
  const Case cases[] = {{0, 0, 0.05f}, {3.9f, 0, 0.05f}, {6, 1, 0.1f}, {10, 1, 0.1f}, {14, 1.4f, 0.2f}, {40, 1.4f, 0.2f}};
  // 1/64 is exact in binary, so the frame and physics clocks advance together without rounding
  // drift.
  const float h = 1.0f / 64;
  for (const Case& c : cases) {
    BuildPlayer();
    world.GetClock().physicsStep = h;  // one step a frame
    motor->velocity = eng::Vec3(c.speed, 0, 0);
    Object& rifle = gun->Owner();
    const Vec3 rest = gun->positionTemp;
    // Each step closes 4 * h = 1/16 of the gap to the rest position plus sway, so the check needs
    // the position from before the step and the physics time from after it. At speed 0 the
    // frequency factor is 0, which leaves a constant offset of 0.05 * 0.3 = 0.015 in y.
    for (int step = 0; step < 40; ++step) {
      const Vec3 before = rifle.LocalPosition();
      Step(1, h);
      const float T = static_cast<float>(world.GetClock().physicsTime);
      const Vec3 offset(c.A * 0.2f * std::sin(T * 5 * c.F), c.A * 0.3f * std::cos(T * 10 * c.F), 0);
      const Vec3 want = before + (rest + offset - before) * (4 * h);
      for (int i = 0; i < 3; ++i) ASSERT_NEAR(rifle.LocalPosition()[i], want[i], 1e-5f) << c.speed << " step " << step;
    }
    world.Destroy(player);
    Step(1, h);
  }
  // The rifle turns after the view's turn of the last frame, and rolls 7 degrees per unit of sideways input.
  BuildPlayer();
  world.GetClock().physicsStep = h;
  // This frame passes MouseSensitive to the aim controller, so the input below is scaled by the
  // value it assumes.
  Step(1, h);
  const float yawPerFrame = 0.5f;
  // Divides by the factors that scale the input, so the view turns by 0.5 degrees per frame.
  aim->Aim(eng::Vec2(yawPerFrame / (aim->sensitivityX * gun->MouseSensitive * h), 0));
  aim->Move(Vec3(0.5f, 0, 0));
  // The rifle eases towards its target, so it gets 300 frames to settle before the angles are
  // compared.
  Step(300, h);
  ASSERT_NEAR(aim->rotationDif.y, yawPerFrame, 1e-3f);
  const Vec3 e = eng::ToEuler(gun->Owner().LocalRotation());
  EXPECT_NEAR(e.y, yawPerFrame, 1e-2f);
  EXPECT_NEAR(e.z, 0.5f * 7, 1e-2f);
  // A pitch just below zero can come back near 360, so 359.99 is read as -0.01.
  EXPECT_NEAR(e.x > 180 ? e.x - 360 : e.x, 0, 1e-2f);
}

}  // namespace

// The held breath: it steadies the aim for breathHoldTime, runs out, and
// refills; the hold must be let go before the breath can be held again.
class Breath : public testing_support::PlayerFixture {};

TEST_F(Breath, AHeldBreathRunsOutThenRefillsOnceLetGo) {
  BuildPlayer();
  handle->breathHoldTime = 2.0f;
  handle->breathRecoverTime = 1.0f;
  handle->HoldBreath(0);
  EXPECT_TRUE(handle->BreathHeld());
  EXPECT_FLOAT_EQ(aim->BreathHolderValTarget(), 0.0f);
  StepTo(1.0);
  EXPECT_NEAR(handle->BreathLeft(), 0.5f, 1e-5f);
  EXPECT_TRUE(handle->BreathHeld());
  StepTo(2.0);
  EXPECT_FLOAT_EQ(handle->BreathLeft(), 0.0f);
  EXPECT_FALSE(handle->BreathHeld()) << "out of breath";
  EXPECT_FLOAT_EQ(aim->BreathHolderValTarget(), 1.0f) << "the sway comes back";
  handle->HoldBreath(0);  // still held down: nothing to hold
  EXPECT_FALSE(handle->BreathHeld());
  EXPECT_FLOAT_EQ(aim->BreathHolderValTarget(), 1.0f);
  StepTo(2.5);
  EXPECT_NEAR(handle->BreathLeft(), 0.5f, 1e-5f) << "the breath refills";
  EXPECT_FALSE(handle->BreathHeld()) << "but the old hold stays spent";
  handle->HoldBreath(1);
  handle->HoldBreath(0);
  EXPECT_TRUE(handle->BreathHeld()) << "a new hold on half a breath";
  EXPECT_FLOAT_EQ(aim->BreathHolderValTarget(), 0.0f);
  StepTo(3.375);
  EXPECT_TRUE(handle->BreathHeld());
  StepTo(3.5);
  EXPECT_FALSE(handle->BreathHeld()) << "half a breath lasts half as long";
}
