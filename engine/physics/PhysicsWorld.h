#pragma once
// Rigid-body physics: the frame module that owns the simulation (Bullet),
// steps it with the world's physics clock and answers ray and overlap
// queries. Scene objects stay thin: colliders, rigid bodies and joints are
// components holding settings only; their simulation state lives here. It is
// created when a component becomes active (built lazily, at the next step or
// query, so settings made right after Add still count), removed when it stops
// being active, and synced with the objects' poses at these points:
//   - before each step and each query: kinematic bodies and body-less
//     colliders take their objects' current world poses; a dynamic body whose
//     object was moved by code is moved there too, keeping its velocity;
//     colliders in a declared group (GroupColliders) only when the step or
//     query could meet them;
//   - after each step: dynamic bodies write their poses into their objects.
// Rays, overlaps and trigger volumes obey 32-bit layer masks: bit n stands
// for objects on layer n. Everything here is for the main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace eng {

class Collider;
class RigidBody;
class Joint;

/// Mask with every layer's bit set.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
/// The mask queries use when none is given: every layer.
constexpr uint32_t kDefaultRayMask = kAllLayers;
/// Longest ray in units; longer or infinite lengths are cut to this.
constexpr float kMaxRayLength = 1.0e6f;

/// One collider a ray met.
struct RayHit {
  Vec3 point{0};           ///< world point where the ray enters the collider
  Vec3 normal{0};          ///< unit surface normal there, world axes
  float distance = 0;      ///< units from the ray's origin to `point`
  Ref<Collider> collider;  ///< the collider hit
  Ref<Object> object;      ///< the collider's object
  Ref<RigidBody> body;     ///< the rigid body the collider belongs to; empty for a body-less collider
};

namespace physics_detail {
struct ColliderEntry;
struct BodyEntry;
struct JointEntry;

/// A pointer that a copy does not inherit: a component copied from a
/// template starts without simulation state and builds its own.
template <class T>
class Unshared {
 public:
  Unshared() = default;
  /// A copy starts empty.
  Unshared(const Unshared&) {}
  /// Assignment keeps this side's pointer.
  Unshared& operator=(const Unshared&) { return *this; }
  /// The pointer, or null.
  T* get() const { return p_; }
  /// Set by the physics module only.
  void set(T* p) { p_ = p; }

 private:
  T* p_ = nullptr;
};
}  // namespace physics_detail

class PhysicsWorld : public FrameModule {
 public:
  /// An empty simulation; use Of(world) rather than making one.
  PhysicsWorld();
  /// Frees the simulation; every component must have left it (the world ensures that).
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The physics of `world`, created and installed on first use. Never fails.
  static PhysicsWorld& Of(World& world);

  /// Gravity in units/s², (0, -9.81, 0) unless set. Non-finite values are refused with a warning.
  Vec3 Gravity() const;
  void SetGravity(Vec3 gravity);

  /// One step of `h` game seconds (called by the world, frame step 4): syncs
  /// moved objects into the simulation, advances it by exactly `h` (no
  /// substeps; any h > 0 works, however small), writes dynamic bodies back
  /// and raises trigger-entered events. h <= 0 or non-finite does nothing.
  void PhysicsStep(World& world, float h) override;

  /// The nearest collider along the ray from `origin` in `direction` (any
  /// length, normalised here) within `length` units, on a layer whose bit is
  /// set in `layerMask`. Trigger colliders and colliders the origin lies
  /// inside are not hit. Non-finite or zero input gives no hit (warned once);
  /// length <= 0 gives no hit; longer than kMaxRayLength (or infinite) is cut to it.
  std::optional<RayHit> RayCast(Vec3 origin, Vec3 direction, float length, uint32_t layerMask = kDefaultRayMask) const;
  /// Every collider along the same ray, one hit each, in the order the
  /// simulation's broad phase reports them (not sorted by distance). Same rules as RayCast.
  std::vector<RayHit> RayCastAll(Vec3 origin, Vec3 direction, float length,
                                 uint32_t layerMask = kDefaultRayMask) const;
  /// Colliders (triggers included) overlapping the sphere of `radius` units
  /// at `center`, on layers in `layerMask`, each once. Non-finite input or
  /// radius <= 0 gives none.
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = kAllLayers) const;

  /// Declares that every body-less, non-trigger collider on `root` or below
  /// it stays within `radius` units of root's position (times root's largest
  /// world scale axis), however the hierarchy is animated. Those colliders
  /// are then brought up to date only when something could meet them: a ray
  /// or overlap query, or a trigger volume, whose bounds reach the box of
  /// that reach round the root, or any awake dynamic body with a solid
  /// collider anywhere in the world. The
  /// hits, overlaps, trigger events and contacts are the same as without it
  /// (RayCastAll's order follows the broad phase, which may then differ); a
  /// crowd animated every frame just costs little while nothing is near it.
  /// A collider found outside the reach is warned about once, and its group
  /// is then synced at every step. Edits to a member's shape values (its
  /// isTrigger too) are read when its group is next synced, not at each step.
  /// Declaring again sets the new radius; a radius that is not finite and > 0
  /// is refused with a warning.
  void GroupColliders(Object& root, float radius);
  /// True while `collider` is synced with its group on demand (tests and diagnostics).
  bool InGroup(const Collider& collider) const;

  /// Colliders and bodies registered, and joints connected, now (tests and diagnostics).
  size_t ColliderCount() const;
  size_t BodyCount() const;
  size_t JointCount() const;

  /// Registers a component that became active (its OnEnabled hook only); built at the next step or query.
  void Add(Collider& collider);
  /// Takes a component out of the simulation at once (its OnDisabled hook only). Nothing if not registered.
  void Remove(Collider& collider);
  /// As Add(Collider&). A second body on one object is ignored with a warning.
  void Add(RigidBody& body);
  /// As Remove(Collider&); the body keeps its velocity for when it returns.
  void Remove(RigidBody& body);
  /// As Add(Collider&); the joint connects once both bodies are in the simulation.
  void Add(Joint& joint);
  /// As Remove(Collider&).
  void Remove(Joint& joint);

  /// The simulation state (engine/physics/PhysicsInternal.h); physics sources only.
  struct Impl;
  Impl& Internal() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
