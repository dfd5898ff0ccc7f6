// The aim controller: look integration, clamps, recoil, breath, sway, the
// time-scale hold, the camera bob and kick, and the motor pass-through.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "player/PlayerFixture.h"

using namespace holdout;
using player_tests::PitchOf;
using player_tests::YawOf;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Drives the aim controller through the shared player fixture, without the touch driver, so look
// rates, kicks and sway reach it just as each test sets them.
class Aim : public player_tests::PlayerFixture {
 protected:
  /// A player whose look rate of 2.5 turns 10 degrees per 0.25 s frame.
  void Build(eng::Vec3 startEuler = eng::Vec3(0)) {
    // Tests with a table call this once per case. Each call builds another player and points aim,
    // motor and camera at it, so pointers saved from an earlier case refer to the earlier player.
    BuildPlayer(false, true, startEuler);
    // The turn per frame is rate x sensitivity x frame time: 2.5 x 16 x 0.25 s = 10 degrees.
    aim->sensitivityX = 16;
    aim->sensitivityY = 16;
  }
  /// Signed roll of the first-person camera against its parent, degrees.
  float CameraRoll() const {
    // Angles above 180 are folded to negative ones, so 355 reads as -5 and a kick to either side
    // keeps its sign.
    float z = eng::ToEuler(camera->Owner().LocalRotation()).z;
    return z > 180 ? z - 360 : z;
  }
};

// One turn at most is added or taken away before the clamp: 400 becomes 40, but -725 becomes -365
// and then stops at -360. Exactly 360 is not folded, and a non-finite angle gives 0.
TEST(ClampAngle, FoldsOnceThenClamps) {
  struct Case {
    float angle, min, max, expected;
  };
  const Case cases[] = {
      {0, -60, 60, 0},         {70, -60, 60, 60},       {-70, -60, 60, -60},     {60, -60, 60, 60},
      {-370, -360, 360, -10},  {370, -360, 360, 10},    {-360, -360, 360, -360}, {360, -360, 360, 360},
      {-725, -360, 360, -360}, {725, -360, 360, 360},   {400, -60, 60, 40},      {-400, -60, 60, -40},
      {kNaN, -60, 60, 0},      {kInf, -60, 60, 0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(FPSController::ClampAngle(c.angle, c.min, c.max), c.expected)
        << c.angle << " in [" << c.min << ", " << c.max << "]";
}

TEST_F(Aim, StartFindsTheCameraAndMotorAndRecordsTheRestPose) {
  // With setCamera off the rig leaves the controller's camera reference alone, so the check below
  // proves that the controller looked it up itself.
  BuildPlayer(false, /*setCamera=*/false, eng::Vec3(0, 30, 0));
  EXPECT_EQ(aim->FPSCamera.Get(), camera);  // the first camera below the player, not the rifle's
  EXPECT_EQ(aim->motor.Get(), motor);
  EXPECT_EQ(aim->LocalCameraPositionRest(), eng::Vec3(0, 1.6f, 0));
  EXPECT_NEAR(eng::ToEuler(aim->OriginalRotation()).y, 30.0f, 1e-3f);
}

// Stored yaw and visible direction are checked side by side: the number drops back by 360, yet the
// view must still turn by 10 degrees in that frame as in the others.
TEST_F(Aim, AFullTurnResetsTheStoredYawWithoutAJumpInTheView) {
  Build();
  aim->Aim(eng::Vec2(2.5f, 0));
  eng::Vec3 before = player->Forward();
  for (int frame = 1; frame <= 40; ++frame) {
    LookFrames(1);
    // Frame 35 stores 350; frame 36 reaches 360 and stores 0; frame 40 stores 40.
    float expectedYaw = frame < 36 ? 10.0f * frame : 10.0f * (frame - 36);
    EXPECT_NEAR(aim->RotationX(), expectedYaw, 1e-3f) << "frame " << frame;
    eng::Vec3 after = player->Forward();
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp.
    EXPECT_NEAR(glm::degrees(std::acos(glm::clamp(glm::dot(before, after), -1.0f, 1.0f))), 10.0f, 0.05f)
        << "frame " << frame;
    before = after;
  }
}

TEST_F(Aim, PitchIsClampedButTheKickIsAddedOnTop) {
  struct Case {
    float lookY, kick, storedPitch, appliedPitch;
  };
  // A negative look rate raises the view (screen y grows downwards).
  const Case cases[] = {
      {-100, 0, 60, 60},
      {-100, 5, 60, 60 + 5 * 0.95f},
      {100, 5, -60, -60 + 5 * 0.95f},
  };
  for (const Case& c : cases) {
    Build();
    aim->Aim(eng::Vec2(0, c.lookY));
    // At 100 x 16 x 0.25 = 400 degrees a frame, three frames are ample to press the pitch against
    // its limit before the kick comes.
    LookFrames(3);
    aim->Stun(c.kick);
    // The kick decays before it is applied, so a kick of 5 shows as 4.75 in this frame: the view
    // stands at 64.75 while the stored pitch stays 60.
    LookFrames(1);
    EXPECT_FLOAT_EQ(aim->RotationY(), c.storedPitch) << c.lookY << " kick " << c.kick;
    EXPECT_NEAR(PitchOf(player->Forward()), c.appliedPitch, 1e-2f) << c.lookY << " kick " << c.kick;
  }
}

// The decay counts frames, not seconds, and works on either sign: a kick of 2 is 2 x 0.95^10,
// about 1.2, after ten frames.
TEST_F(Aim, StunDecaysByATwentiethPerFrame) {
  struct Case {
    float k;
    int frames;
  };
  const Case cases[] = {{1, 1}, {2, 10}, {0.2f, 40}, {-3, 5}};
  for (const Case& c : cases) {
    Build();
    aim->Stun(c.k);
    LookFrames(c.frames);
    EXPECT_NEAR(aim->StunY(), c.k * std::pow(19.0f / 20.0f, static_cast<float>(c.frames)), 1e-5f)
        << c.k << " after " << c.frames;
  }
}

// A sum of both kicks would leave 5.7 after one frame; replacing the first leaves 0.95.
TEST_F(Aim, StunReplacesTheCurrentKick) {
  Build();
  aim->Stun(5);
  aim->Stun(1);
  LookFrames(1);
  EXPECT_FLOAT_EQ(aim->StunY(), 0.95f);
}

// The argument is a target, and each frame closes a tenth of the gap to it: 1, 0.9, 0.81 and so
// on, about 0.12 after twenty frames.
TEST_F(Aim, HoldbreathEasesTheSwayFactorByATenthPerFrame) {
  Build();
  aim->Noise = true;
  aim->Holdbreath(0);
  float breath = 1;
  for (int frame = 1; frame <= 20; ++frame) {
    float x = aim->RotationX();
    // The factor has to be read before the frame runs, because the frame applies it first and
    // eases it afterwards.
    float factor = aim->BreathHolderVal();
    LookFrames(1);
    // This frame's drift is the smoothed sway scaled by the factor it started with.
    EXPECT_NEAR(aim->RotationX() - x, aim->NoiseDeltaX() * factor, 1e-6f) << "frame " << frame;
    breath *= 0.9f;
    EXPECT_NEAR(aim->BreathHolderVal(), breath, 1e-5f) << "frame " << frame;
  }
  // Easing back up follows the same rule: the gap of about 0.88 shrinks by 0.9^5, which brings the
  // factor to about 0.48.
  aim->Holdbreath(1);
  LookFrames(5);
  EXPECT_NEAR(aim->BreathHolderVal(), 1 - (1 - breath) * std::pow(0.9f, 5.0f), 1e-5f);
}

TEST_F(Aim, SwayDrawsOneRandomPerAxisAgainstGameTime) {
  Build();
  aim->Noise = true;
  world.GetRandom().ScriptFrames({9, -10});
  LookFrames(1);  // game time 0.25 s
  EXPECT_FLOAT_EQ(aim->NoiseDeltaX(), 0.1f * (std::cos(0.25f) * 9 / 5) / 100);
  EXPECT_FLOAT_EQ(aim->NoiseDeltaY(), 0.1f * (std::sin(0.25f) * -10 / 5) / 100);
}

TEST_F(Aim, NoiseOffZeroesTheSwayInTheSameFrame) {
  Build();
  aim->Noise = true;
  for (int i = 0; i < 20; ++i) world.GetRandom().ScriptFrames({9, 9});
  LookFrames(20);
  ASSERT_NE(aim->NoiseDeltaX(), 0.0f);
  ASSERT_NE(aim->NoiseDeltaY(), 0.0f);
  aim->Noise = false;
  float x = aim->RotationX(), y = aim->RotationY();
  LookFrames(1);
  EXPECT_EQ(aim->NoiseDeltaX(), 0.0f);
  EXPECT_EQ(aim->NoiseDeltaY(), 0.0f);
  EXPECT_EQ(aim->RotationX(), x);
  EXPECT_EQ(aim->RotationY(), y);
}

// The first frame runs at full speed and gives 10 degrees; the second adds its scaled share, so
// half speed ends at 15 and a stopped clock at 10.
TEST_F(Aim, TimeScaleScalesTheTurnAndZeroHoldsTheView) {
  struct Case {
    float scale, turn;
  };
  const Case cases[] = {{1, 10}, {0.5f, 5}, {0, 0}};
  for (const Case& c : cases) {
    Build();
    aim->Aim(eng::Vec2(2.5f, 0));
    LookFrames(1);
    world.SetTimeScale(c.scale);
    eng::Quat before = player->LocalRotation();
    aim->Stun(2);  // a pending kick must not turn a paused view either
    LookFrames(1);
    EXPECT_NEAR(aim->RotationX(), 10 + c.turn, 1e-4f) << "scale " << c.scale;
    EXPECT_NEAR(YawOf(player->Forward()), 10 + c.turn, 1e-3f) << "scale " << c.scale;
    if (c.scale == 0) {
      // Compared exactly, not within a tolerance: a held view must not be rebuilt with even a
      // rounding difference.
      EXPECT_EQ(player->LocalRotation(), before);
    }
    // The world is shared by all cases, so the scale goes back to 1 before the next player is
    // built.
    world.SetTimeScale(1);
  }
}

TEST_F(Aim, APausedScopedViewHoldsStillAndResumesWithoutAJump) {
  Build();
  aim->Noise = true;  // scoped: the sway drifts the aim every frame
  Step(120);
  aim->Stun(3);
  Step(1);
  // The snapshot is taken after the kick has gone through a frame, so view and kick are both in
  // mid-motion when time stops.
  const eng::Quat view = player->LocalRotation();
  const float x = aim->RotationX(), y = aim->RotationY(), kick = aim->StunY();
  world.SetTimeScale(0);
  for (int i = 0; i < 1200; ++i) {  // 20 s of frames
    if (i % 100 == 0) aim->Drag(eng::Vec2(40, 20));  // a drag while paused is dropped
    Step(1);
  }
  EXPECT_EQ(player->LocalRotation(), view);
  EXPECT_EQ(aim->RotationX(), x);
  EXPECT_EQ(aim->RotationY(), y);
  EXPECT_EQ(aim->StunY(), kick) << "the kick waits with the view";
  world.SetTimeScale(1);
  Step(1);
  // The first frame after resume moves the aim by one frame's sway, no more.
  EXPECT_LT(std::fabs(aim->RotationX() - x), 0.5f);
  // The twelve drags made during the pause add up to hundreds of pixels; had they been kept, this
  // half-degree bound would be broken at once.
  EXPECT_LT(std::fabs(aim->RotationY() - y), 0.5f);
  EXPECT_LT(std::fabs(YawOf(player->Forward()) - YawOf(view * eng::kForward)), 0.5f);
}

// The difference is a plain subtraction of world Euler angles from one frame to the next, with no
// folding, so a turn of -10 across zero reads as 355 - 5 = 350.
TEST_F(Aim, RotationDifJumpsOnceWhenAWorldAngleWrapsPastZero) {
  Build(eng::Vec3(0, 5, 0));
  LookFrames(1);
  EXPECT_NEAR(aim->rotationDif.y, 5, 1e-3f);  // against the zero it starts from
  aim->Aim(eng::Vec2(-2.5f, 0));
  LookFrames(1);  // world yaw 5 -> 355
  EXPECT_NEAR(aim->rotationDif.y, 350, 1e-2f);
  LookFrames(1);  // 355 -> 345
  EXPECT_NEAR(aim->rotationDif.y, -10, 1e-2f);
  EXPECT_NEAR(aim->LastRotation().y, 345, 1e-2f);
}

TEST_F(Aim, AStandingCameraSettlesPointThreeAboveItsRest) {
  // Speeds up to 2 units per second count as standing (half of it is at most 1).
  const eng::Vec3 velocities[] = {{0, 0, 0}, {2, 0, 0}, {0, 0, -1.5f}, {kNaN, 0, 0}};
  for (eng::Vec3 v : velocities) {
    // Frame and physics step have the same length, so each Step call below advances the camera
    // easing by a known amount.
    world.GetClock().physicsStep = 1.0f / 64;
    Build();
    motor->velocity = v;
    const eng::Vec3 start(0.5f, 1.0f, -0.2f), target(0, 1.9f, 0);
    camera->Owner().SetLocalPosition(start);
    Step(1, 1.0f / 64);
    eng::Vec3 first = camera->Owner().LocalPosition();
    // One step closes 3 x 1/64 of the gap on each axis: y goes from 1.0 towards 1.9 and reaches
    // about 1.042.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(first[i], start[i] + (target[i] - start[i]) * 3.0f / 64, 1e-5f) << i;
    Step(399, 1.0f / 64);
    eng::Vec3 p = camera->Owner().LocalPosition();
    EXPECT_NEAR(p.x, 0, 1e-4f) << v.x << "," << v.z;
    EXPECT_NEAR(p.y, 1.9f, 1e-4f) << v.x << "," << v.z;
    EXPECT_NEAR(p.z, 0, 1e-4f) << v.x << "," << v.z;
  }
}

// Two values are followed: the stored offset, which shrinks by 61/64 each step (20 becomes 19.06),
// and the camera's actual roll, which must rise, stay on the kick's side and return to rest.
TEST_F(Aim, CameraKickRollsTheCameraAndFadesPerPhysicsStep) {
  struct Case {
    float roll;
  };
  const Case cases[] = {{20}, {-5}};
  const float h = 1.0f / 64;
  for (const Case& c : cases) {
    world.GetClock().physicsStep = h;
    Build();
    Step(1, h);
    aim->CameraForceRotation(eng::Vec3(0, 0, c.roll));
    float peak = 0;
    for (int step = 1; step <= 300; ++step) {
      Step(1, h);
      if (step <= 20) {
        EXPECT_NEAR(aim->LocalCameraRotationOffset().z, c.roll * std::pow(1 - 3 * h, static_cast<float>(step)),
                    1e-3f * std::fabs(c.roll))
            << "step " << step;
      }
      float roll = CameraRoll();
      EXPECT_GE(roll * c.roll, -1e-3f) << "rolls the kick's way, step " << step;
      if (std::fabs(roll) > std::fabs(peak)) peak = roll;
      // A roll turns about the view axis: the camera still looks ahead.
      eng::Vec3 f = camera->Owner().LocalRotation() * eng::kForward;
      EXPECT_NEAR(f.z, 1, 1e-5f);
    }
    EXPECT_GT(std::fabs(peak), 0.25f * std::fabs(c.roll));
    EXPECT_LT(std::fabs(peak), std::fabs(c.roll));
    EXPECT_NEAR(CameraRoll(), 0, 0.02f * std::fabs(c.roll));
  }
}

// The argument is the state the rifle's camera takes, so false switches it off. With the reference
// cleared the call changes nothing, and the first-person camera stays on throughout.
TEST_F(Aim, HideGunSwitchesTheRifleCameraOnlyWhenSet) {
  Build();
  aim->HideGun(false);
  EXPECT_FALSE(gunView->Enabled());
  aim->HideGun(true);
  EXPECT_TRUE(gunView->Enabled());
  aim->GunView = nullptr;
  aim->HideGun(false);
  EXPECT_TRUE(gunView->Enabled());
  EXPECT_TRUE(camera->Enabled());
}

// Input length is limited to 1 and then squared: 0.5 gives 0.25, and 2 gives 1. The result is
// turned by the player's yaw, so right becomes world -z here.
TEST_F(Aim, MovementInputReachesTheMotorWithAQuadraticResponse) {
  struct Case {
    eng::Vec3 input, world;
  };
  // The player faces +x (yaw 90), so its forward axis is world +x.
  const Case cases[] = {
      {{2, 0, 0}, {0, 0, -1}},
      {{0, 0, 0.5f}, {0.25f, 0, 0}},
      {{0, 0, 0}, {0, 0, 0}},
      {{kNaN, 0, 1}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Build(eng::Vec3(0, 90, 0));
    aim->Move(c.input);
    eng::Vec3 got = motor->inputMoveDirection;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.world[i], 1e-5f) << c.input.x << "," << c.input.z;
    // NaN never equals itself, so the stored direction can be compared for finite input alone.
    if (eng::IsFinite(c.input)) {
      EXPECT_EQ(aim->direction, c.input);
    }
  }
  aim->Jump(true);
  EXPECT_TRUE(motor->inputJump);
}

// Each frame removes frame time x the excess over 1: 3 - 0.25 x 2 = 2.5, then 2.5 - 0.25 x 1.5 =
// 2.125.
TEST_F(Aim, BoostRelaxesTowardsOnePerSecond) {
  Build();
  aim->Boost(3);
  LookFrames(1);
  EXPECT_FLOAT_EQ(motor->boostMults, 2.5f);
  LookFrames(1);
  EXPECT_FLOAT_EQ(motor->boostMults, 2.125f);
}

TEST_F(Aim, NonFiniteInputsLeaveTheViewFinite) {
  world.GetClock().physicsStep = 1.0f / 64;
  Build();
  aim->Aim(eng::Vec2(kNaN, kInf));
  aim->Stun(kNaN);
  aim->Holdbreath(kInf);
  aim->CameraForceRotation(eng::Vec3(kNaN, 0, 0));
  aim->sensitivityXMult = kInf;
  // Several steps are run because a NaN that got into the eased camera pose or the kick would be
  // carried from step to step.
  Step(10, 1.0f / 64);
  EXPECT_TRUE(eng::IsFinite(player->LocalRotation()));
  EXPECT_TRUE(eng::IsFinite(camera->Owner().LocalRotation()));
  EXPECT_TRUE(eng::IsFinite(camera->Owner().LocalPosition()));
  EXPECT_EQ(aim->BreathHolderValTarget(), 1.0f);
}

}  // namespace
