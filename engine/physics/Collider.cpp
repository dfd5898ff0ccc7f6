#include "engine/physics/Collider.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/Terrain.h"

namespace eng {

RigidBody* Collider::AttachedBody() const { return Owner().Get<RigidBody>(); }

void Collider::OnEnabled() { PhysicsWorld::Of(GetWorld()).Add(*this); }

void Collider::OnDisabled() {
  if (!entry_.get()) return;
  if (PhysicsWorld* physics = GetWorld().GetModule<PhysicsWorld>()) physics->Remove(*this);
}

ColliderShapeDesc BoxCollider::Describe() const {
  ColliderShapeDesc d;
  d.kind = ColliderShapeDesc::Kind::Box;
  d.size = size;
  d.center = center;
  d.trigger = isTrigger;
  return d;
}

ColliderShapeDesc SphereCollider::Describe() const {
  ColliderShapeDesc d;
  d.kind = ColliderShapeDesc::Kind::Sphere;
  d.radius = radius;
  d.center = center;
  d.trigger = isTrigger;
  return d;
}

ColliderShapeDesc CapsuleCollider::Describe() const {
  ColliderShapeDesc d;
  d.kind = ColliderShapeDesc::Kind::Capsule;
  d.radius = radius;
  d.height = height;
  d.center = center;
  d.trigger = isTrigger;
  return d;
}

ColliderShapeDesc HeightFieldCollider::Describe() const {
  ColliderShapeDesc d;
  d.kind = ColliderShapeDesc::Kind::HeightField;
  d.trigger = isTrigger;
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
