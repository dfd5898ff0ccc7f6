#pragma once
// Colliders: the shapes physics sees. A collider on an object with a
// RigidBody is part of that body (several make one compound body); without a
// body it is a static collider that follows its object wherever code or
// animation moves it, and is hit by rays at its current pose. The object's
// world scale applies to the shape. A trigger collider stops nothing; when a
// collider starts to overlap it, every running behaviour on the trigger's
// object gets OnTriggerEntered(other). Shape values are read when the
// collider enters physics and re-read at each physics step (in a declared
// collider group, when the group is next synced: PhysicsWorld::GroupColliders).
#include <cstddef>
#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

class RigidBody;
class Terrain;

/// What a collider's shape is built from (engine-internal; compared to spot edits).
struct ColliderShapeDesc {
  enum class Kind : uint8_t { Box, Sphere, Capsule, HeightField };
  Kind kind = Kind::Box;  ///< which shape
  Vec3 size{0};      ///< box: full size; height field: terrain origin
  float radius = 0;  ///< sphere, capsule; height field: cell size
  float height = 0;  ///< capsule
  Vec3 center{0};        ///< local offset
  bool trigger = false;  ///< the collider's isTrigger
  int samplesX = 0, samplesZ = 0;   ///< height field only: grid size
  size_t sampleCount = 0;           ///< height field only: heights given
  const Terrain* terrain = nullptr;  ///< height field only: the terrain read
  /// Equal descriptions build equal shapes.
  bool operator==(const ColliderShapeDesc&) const = default;
};

class Collider : public Behaviour {
 public:
  bool isTrigger = false;  ///< overlaps raise trigger events instead of stopping bodies; rays pass through
  Vec3 center{0};          ///< shape centre in the object's local space (scaled with the object)

  /// The body this collider belongs to (a RigidBody on its own object), or null.
  RigidBody* AttachedBody() const;
  /// True while the collider is registered with the simulation.
  bool InPhysics() const { return entry_.get() != nullptr; }
  /// The shape's build values (engine-internal).
  virtual ColliderShapeDesc Describe() const = 0;

 protected:
  /// A description of `kind` carrying what every collider shares (centre, trigger).
  ColliderShapeDesc Shared(ColliderShapeDesc::Kind kind) const;

 public:

  /// Enters the simulation (built at the next step or query). Called by the world.
  void OnEnabled() override;
  /// Leaves the simulation at once. Called by the world.
  void OnDisabled() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;
  physics_detail::Unshared<physics_detail::ColliderEntry> entry_;
};

/// A box of `size` units (full edge lengths) along the object's axes.
class BoxCollider : public Component<BoxCollider, Collider> {
 public:
  Vec3 size{1};  ///< edges, local units; non-finite or tiny values act as 0.001
  ColliderShapeDesc Describe() const override;
};

/// A sphere of `radius` units (scaled by the object's largest scale axis).
class SphereCollider : public Component<SphereCollider, Collider> {
 public:
  float radius = 0.5f;  ///< local units; non-finite or tiny values act as 0.001
  ColliderShapeDesc Describe() const override;
};

/// A capsule along the object's local y axis: `height` is the full length
/// from tip to tip (caps included), at least 2 * radius.
class CapsuleCollider : public Component<CapsuleCollider, Collider> {
 public:
  float radius = 0.5f;  ///< local units
  float height = 2.0f;  ///< local units, tip to tip
  ColliderShapeDesc Describe() const override;
};

/// Ground from the Terrain component on the same object (nothing without
/// one, warned once). Always static and never a trigger: it never joins a
/// rigid body, and `center`, rotation and scale are not used (the terrain
/// has its own grid). Height edits take effect when the collider re-enters physics.
class HeightFieldCollider : public Component<HeightFieldCollider, Collider> {
 public:
  ColliderShapeDesc Describe() const override;
};

}  // namespace eng
