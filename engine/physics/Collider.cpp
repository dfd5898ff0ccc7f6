/*
 * Registers colliders with the physics world as they are enabled and disabled, and describes their
 * shapes as plain values. Each Describe starts from Shared and adds its own sizes; equal
 * descriptions mean the shape need not change.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/Terrain.h"

namespace eng {

RigidBody* Collider::AttachedBody() const { return Owner().Get<RigidBody>(); }

void Collider::OnEnabled() { PhysicsWorld::Of(GetWorld()).Add(*this); }

void Collider::OnDisabled() {
  // Without an entry there is nothing to remove. The module is looked up and tested too, as the
  // world may have no physics to leave.
  if (!entry_.get()) return;
  if (PhysicsWorld* physics = GetWorld().GetModule<PhysicsWorld>()) physics->Remove(*this);
}

ColliderShapeDesc Collider::Shared(ColliderShapeDesc::Kind kind) const {
  ColliderShapeDesc d;
  d.kind = kind;
  d.center = center;
  d.trigger = isTrigger;
  return d;
}

ColliderShapeDesc BoxCollider::Describe() const {
  ColliderShapeDesc d = Shared(ColliderShapeDesc::Kind::Box);
  d.size = size;
  return d;
}

ColliderShapeDesc SphereCollider::Describe() const {
  ColliderShapeDesc d = Shared(ColliderShapeDesc::Kind::Sphere);
  d.radius = radius;
  return d;
}

ColliderShapeDesc CapsuleCollider::Describe() const {
  ColliderShapeDesc d = Shared(ColliderShapeDesc::Kind::Capsule);
  d.radius = radius;
  d.height = height;
  return d;
}

ColliderShapeDesc HeightFieldCollider::Describe() const {
  ColliderShapeDesc d = Shared(ColliderShapeDesc::Kind::HeightField);
  d.center = Vec3(0);  // the grid is placed by the terrain's own origin
  // Size and radius carry the grid's origin and cell size here. The sample count is compared but
  // height values are not, so editing a height leaves the description equal. Without a terrain the
  // pointer stays null.
  if (const Terrain* t = Owner().Get<Terrain>()) {
    d.terrain = t;
    d.size = t->origin;
    d.radius = t->cellSize;
    d.samplesX = t->samplesX;
    d.samplesZ = t->samplesZ;
    d.sampleCount = t->heights.size();
  }
  return d;
}

}  // namespace eng
