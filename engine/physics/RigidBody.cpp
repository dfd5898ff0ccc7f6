/*
 * Passes velocity, force and impulse calls on to a body's Bullet object, or holds them back while
 * there is none. A body without an entry is outside physics, one with an entry but no rb is
 * registered but not built, and the methods test for both. Velocities set in either state wait in
 * velocity_ and angularVelocity_. Forces are queued on the entry and raise forcesPending, while
 * impulses build the body if need be and change it at once. Setters and pushes go through Accept
 * first, so non-finite input changes nothing.
 */
#include "engine/physics/RigidBody.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {

using namespace physics_detail;

namespace {

// Bad input is refused once per kind of call per world, so a faulty caller
// running every frame does not flood the log.
bool Accept(const RigidBody& b, bool finite, const char* what) {
  if (finite) return true;
  if (PhysicsWorld* p = b.Owner().GetWorld().GetModule<PhysicsWorld>())
    p->Internal().WarnOnce(std::string("body:") + what, std::string("RigidBody.") + what + ": non-finite input refused");
  else
    Log::Warning(std::string("RigidBody.") + what + ": non-finite input refused");
  return false;
}

PhysicsWorld::Impl& Physics(const RigidBody& b) { return PhysicsWorld::Of(b.Owner().GetWorld()).Internal(); }

}  // namespace

void RigidBody::OnEnabled() { PhysicsWorld::Of(GetWorld()).Add(*this); }

void RigidBody::OnDisabled() {
  // Without an entry the body was never added or has already left, so there is nothing to remove.
  if (!entry_.get()) return;
  if (PhysicsWorld* physics = GetWorld().GetModule<PhysicsWorld>()) physics->Remove(*this);
}

Vec3 RigidBody::Velocity() const {
  BodyEntry* be = entry_.get();
  return be && be->rb ? FromBt(be->rb->getLinearVelocity()) : velocity_;
}

Vec3 RigidBody::AngularVelocity() const {
  BodyEntry* be = entry_.get();
  return be && be->rb ? FromBt(be->rb->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::SetVelocity(Vec3 v) {
  if (!Accept(*this, IsFinite(v), "SetVelocity")) return;
  BodyEntry* be = entry_.get();
  if (!be || !be->rb) {
    velocity_ = v;
    return;
  }
  // Reached only once the body is built; before that a velocity is stored even for a kinematic
  // body.
  if (isKinematic) return;
  be->rb->setLinearVelocity(ToBt(v));
  be->rb->activate(true);
}

void RigidBody::SetAngularVelocity(Vec3 w) {
  if (!Accept(*this, IsFinite(w), "SetAngularVelocity")) return;
  BodyEntry* be = entry_.get();
  if (!be || !be->rb) {
    angularVelocity_ = w;
    return;
  }
  if (isKinematic) return;
  // A frozen body gets zero spin whatever was asked for.
  be->rb->setAngularVelocity(freezeRotation ? btVector3(0, 0, 0) : ToBt(w));
  be->rb->activate(true);
}

void RigidBody::AddForce(Vec3 force) {
  if (!Accept(*this, IsFinite(force), "AddForce")) return;
  // Without an entry the force is dropped, unlike an impulse, which then changes velocity_.
  if (BodyEntry* be = entry_.get()) {
    be->force += force;
    Physics(*this).forcesPending = true;
  }
}

void RigidBody::AddForceAtPosition(Vec3 force, Vec3 point) {
  if (!Accept(*this, IsFinite(force) && IsFinite(point), "AddForceAtPosition")) return;
  if (BodyEntry* be = entry_.get()) {
    be->forcesAt.push_back({force, point});
    Physics(*this).forcesPending = true;
  }
}

void RigidBody::AddImpulse(Vec3 impulse) {
  if (!Accept(*this, IsFinite(impulse), "AddImpulse")) return;
  BodyEntry* be = entry_.get();
  if (!be) {
    // An impulse of 10 on 2 kg adds 5 units/s; with an unusable mass the impulse is dropped.
    if (std::isfinite(mass) && mass > 0) velocity_ += impulse / mass;
    return;
  }
  // Has to come before be->rb is used, since a registered body may not be built yet.
  Physics(*this).EnsureBuilt(*be);
  if (be->applied.kinematic) return;
  be->rb->applyCentralImpulse(ToBt(impulse));
  be->rb->activate(true);
}

void RigidBody::AddImpulseAtPosition(Vec3 impulse, Vec3 point) {
  if (!Accept(*this, IsFinite(impulse) && IsFinite(point), "AddImpulseAtPosition")) return;
  BodyEntry* be = entry_.get();
  if (!be) {
    // The point is ignored here: only the linear velocity changes, no spin is stored.
    if (std::isfinite(mass) && mass > 0) velocity_ += impulse / mass;
    return;
  }
  PhysicsWorld::Impl& m = Physics(*this);
  m.EnsureBuilt(*be);
  m.SyncObject(*be->home);  // the lever arm needs the body where its object is now
  if (be->applied.kinematic) return;
  // Bullet wants the point relative to the centre of mass, not in world space.
  be->rb->applyImpulse(ToBt(impulse), ToBt(point) - be->rb->getCenterOfMassPosition());
  be->rb->activate(true);
}

Vec3 RigidBody::CenterOfMass() const {
  BodyEntry* be = entry_.get();
  if (!be || !be->inWorld) return Owner().Position();
  return FromBt(be->rb->getCenterOfMassPosition());
}

bool RigidBody::IsSleeping() const {
  BodyEntry* be = entry_.get();
  return be && be->inWorld && be->rb->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::WakeUp() {
  BodyEntry* be = entry_.get();
  if (be && be->inWorld) be->rb->activate(true);
}

}  // namespace eng
