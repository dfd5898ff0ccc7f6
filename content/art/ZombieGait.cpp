#include "content/art/ZombieGait.h"

#include <algorithm>
#include <cmath>

#include "content/art/Shapes.h"
#include "engine/physics/PhysicsWorld.h"

namespace content {

using eng::Object;
using eng::Vec3;

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr const char* kBoneNames[] = {"Root", "Spine", "Head", "ArmL", "ArmR", "LegL", "LegR"};
// How far from the zombie's origin (its feet) its part colliders' bounds can
// reach in its own units, however the gait turns the bones (only bones turn,
// none moves): worked out from the bone lengths, a reaching arm's box stays
// under 2.7 units out; in played games no part went past 1.9.
constexpr float kPartsReach = 3.0f;

// Euler angles in degrees: x leans the bone's +y towards +z (a hanging
// limb swings back for positive x), y turns it, z rolls it (+y towards -x).
struct Pose {
  Vec3 bones[7]{};
};

}  // namespace

void ZombieGait::OnBegin() {
  Object& self = Owner();
  for (int i = 0; i < kBoneCount; ++i) {
    Object* bone = self.FindDescendant(kBoneNames[i]);
    bones_[i] = bone;
    rest_[i] = bone ? bone->LocalRotation() : eng::Identity();
  }
  animator_ = self.GetInDescendants<eng::Animator>();
  // A walking crowd's parts then cost physics nothing while nothing is near them.
  eng::PhysicsWorld::Of(GetWorld()).GroupColliders(self, kPartsReach);
  const uint64_t key = self.Handle().index;
  phase_ = art::Hash01(key * 3 + 1);
  limp_ = art::Hash01(key * 5 + 2) < 0.35f ? art::Hash01(key * 7 + 3) : 0.0f;
  // Most reach with both arms; some let one arm hang.
  reachR_ = 55 + 30 * art::Hash01(key * 11 + 4);
  reachL_ = art::Hash01(key * 13 + 5) < 0.3f ? 10 + 15 * art::Hash01(key * 17 + 6) : 50 + 30 * art::Hash01(key * 19 + 7);
  lean_ = 8 * art::Hash01(key * 23 + 8);
  tilt_ = 16 * (art::Hash01(key * 29 + 9) - 0.5f);
}

void ZombieGait::OnFrame() {
  const float dt = std::clamp(GetWorld().GetClock().deltaTime, 0.0f, 0.25f);
  eng::Animator* animator = animator_.Get();
  if (animator) {
    if (animator->ConsumeTrigger("GoIdle")) idle_ = true;
    if (animator->ConsumeTrigger("GoRun")) idle_ = false;
  }
  float speed = animator ? animator->GetFloat("RunSpeed") : 1.5f;
  if (!std::isfinite(speed) || speed < 0) speed = 0;
  const bool idling = idle_ || speed < 0.05f;
  const float step = blendTime > 0 ? dt / blendTime : 1.0f;
  idleWeight_ = std::clamp(idleWeight_ + (idling ? step : -step), 0.0f, 1.0f);
  phase_ = std::fmod(phase_ + dt * stridesPerSpeed * speed * (1 - idleWeight_), 1000.0f);
  time_ = std::fmod(time_ + dt, 1000.0f);

  const float a = kTwoPi * phase_;
  const float amp = std::clamp(speed / 1.5f, 0.35f, 1.0f);
  const float swing = legSwing * amp;
  const float hunch = 20 + lean_;

  // Each angle's sine once: the poses below use them many times.
  const float sa = std::sin(a), ca = std::cos(a), s2a = std::sin(2 * a);
  Pose walk;
  walk.bones[kLegL] = Vec3(-swing * sa, 0, -1.5f);
  walk.bones[kLegR] = Vec3(swing * (1 - 0.45f * limp_) * sa, 0, 1.5f);
  walk.bones[kHips] = Vec3(0, 5 * sa, 2 * ca);
  // The spine dips on each step and rolls over the standing leg.
  walk.bones[kSpine] = Vec3(hunch + 3 * s2a, -7 * sa, -4 * ca - 3 * limp_);
  walk.bones[kHead] = Vec3(-hunch * 0.55f - 3 * std::sin(2 * a + 0.6f), 4 * sa, tilt_ + 4 * ca);
  walk.bones[kArmL] = Vec3(-reachL_ + 8 * sa, 0, -6 - 3 * ca);
  walk.bones[kArmR] = Vec3(-reachR_ - 8 * sa, 0, 6 - 3 * ca);

  // A walking zombie (most of a crowd) blends in no idle pose.
  Pose idle;
  if (idleWeight_ > 0) {
    const float t = time_;
    const float s7 = std::sin(0.7f * t);
    idle.bones[kLegL] = Vec3(-2, 0, -2 - 1.5f * s7);
    idle.bones[kLegR] = Vec3(3, 0, 2 - 1.5f * s7);
    idle.bones[kHips] = Vec3(0, 4 * std::sin(0.4f * t), 2 * s7);
    idle.bones[kSpine] = Vec3(hunch + 6 + 3 * std::sin(0.6f * t), 6 * std::sin(0.35f * t), 5 * std::sin(0.7f * t + 1));
    idle.bones[kHead] = Vec3(-4 + 7 * std::sin(0.5f * t), 10 * std::sin(0.3f * t), tilt_ + 10 * std::sin(0.45f * t));
    idle.bones[kArmL] = Vec3(-12 - 5 * std::sin(0.7f * t + 2), 0, -5 - 3 * s7);
    idle.bones[kArmR] = Vec3(-14 - 5 * std::sin(0.7f * t + 1), 0, 5 + 3 * s7);
  }

  for (int i = 0; i < kBoneCount; ++i) {
    Object* bone = bones_[i].Get();
    if (!bone) continue;
    const Vec3 e = idleWeight_ > 0 ? eng::Lerp(walk.bones[i], idle.bones[i], idleWeight_) : walk.bones[i];
    bone->SetLocalRotation(rest_[i] * eng::FromEuler(e));
  }
}

}  // namespace content
