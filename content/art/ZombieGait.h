#pragma once
// The zombie's walk and idle, made by turning its bones: legs swing, arms
// reach forward and sway, the spine hunches and rocks with each step, the
// head lolls. The stride rate follows the Animator float "RunSpeed"; the
// trigger "GoIdle" switches to a slow idle sway and "GoRun" back to walking
// (the gait consumes both). Only the bones' local rotations change, on top
// of their rest rotations: no bone or root is ever moved.
#include <cstdint>

#include "platform/engine.h"

namespace content {

class ZombieGait : public eng::Component<ZombieGait> {
 public:
  /// Strides (one step of each leg) per second per unit of RunSpeed.
  float stridesPerSpeed = 0.85f;
  /// Leg swing either side of straight down at full stride, degrees.
  float legSwing = 26.0f;
  /// Seconds to blend between walking and idling.
  float blendTime = 0.4f;

  /// Finds the bones and the Animator (on the owner or below) and picks this
  /// zombie's quirks (phase, limp, arm pose) from its handle, not from the
  /// game's random source, so gameplay draws are untouched. Engine only.
  void OnBegin() override;
  /// Advances the cycle by the scaled game delta and poses the bones. Engine only.
  void OnFrame() override;

  /// True while idling (after "GoIdle", until "GoRun"); for tests.
  bool Idle() const { return idle_; }
  /// The walk cycle's phase in strides (grows with RunSpeed); for tests.
  float Phase() const { return phase_; }

 private:
  enum Bone { kHips, kSpine, kHead, kArmL, kArmR, kLegL, kLegR, kBoneCount };
  eng::Ref<eng::Object> bones_[kBoneCount];
  eng::Quat rest_[kBoneCount];
  eng::Ref<eng::Animator> animator_;
  bool idle_ = false;
  float idleWeight_ = 0;  // 0 walking, 1 idling
  float phase_ = 0;       // strides
  float time_ = 0;        // game seconds since begin, for the idle sway
  // Per-zombie quirks.
  float limp_ = 0;        // 0..1: one leg swings shorter
  float reachL_ = 0, reachR_ = 0;  // forward reach of each arm, degrees
  float lean_ = 0;        // extra hunch, degrees
  float tilt_ = 0;        // head tilt to one side, degrees
};

}  // namespace content
