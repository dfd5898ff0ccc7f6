#pragma once
// A ragdoll joint: ties the rigid body on this object (a bone) to a
// connected body (its parent bone) at an anchor, letting it swing inside a
// cone and twist about an axis. The rest pose is the bones' layout when the
// joint became active (for a copy of a template, the template's layout, even
// if code poses the bones right after spawning). The joint is made when both
// bodies are in the simulation and removed before either body leaves. A copy
// spawned from a template ties the copy's bones (the reference is remapped
// into the copy). Limits are read when the joint is made.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

class RigidBody;

class Joint : public Component<Joint> {
 public:
  Ref<RigidBody> connectedBody;  ///< the parent bone's body; while empty the joint does nothing
  Vec3 anchor{0};                ///< pivot in this object's local space (scaled with it)
  Vec3 axis{0, 1, 0};            ///< twist axis in local space (along the bone); a zero axis acts as y
  // Limits in degrees either side of the rest pose, each clamped to [0, 170].
  // With the default axis: swing1 turns about local z (sideways), swing2
  // about local x (forwards and backwards), twist about the axis itself.
  float swing1 = 45;  ///< degrees
  float swing2 = 45;  ///< degrees
  float twist = 30;   ///< degrees

  /// True while the joint is active in the simulation.
  bool Connected() const;

  /// Registers the joint and records the rest pose. Called by the world.
  void OnEnabled() override;
  /// Unties the bodies at once. Called by the world.
  void OnDisabled() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;
  physics_detail::Unshared<physics_detail::JointEntry> entry_;
};

}  // namespace eng
