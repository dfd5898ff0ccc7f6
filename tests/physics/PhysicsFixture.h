#pragma once
// A world with physics, one physics step per 1/60 s frame, and helpers that
// make small scenes of colliders and bodies.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/Terrain.h"
#include "support/WorldFixture.h"

namespace physics_test {

using namespace eng;

constexpr float kFrame = 1.0f / 60.0f;

/// Records every trigger-entered call on its object.
struct TriggerLog : Component<TriggerLog> {
  std::vector<std::string> entered;
  void OnTriggerEntered(Collider& other) override { entered.push_back(other.Owner().Name()); }
};

class PhysicsFixture : public testing_support::WorldFixture {
 protected:
  PhysicsFixture() { world.GetClock().physicsStep = kFrame; }
  PhysicsWorld& Physics() { return PhysicsWorld::Of(world); }

  Object* Box(const std::string& name, Vec3 position, Vec3 size = Vec3(1), int layer = 0, bool trigger = false) {
    Object* o = world.CreateObject(name);
    o->SetPosition(position);
    o->SetLayer(layer);
    auto* c = o->Add<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return o;
  }
  Object* Sphere(const std::string& name, Vec3 position, float radius) {
    Object* o = world.CreateObject(name);
    o->SetPosition(position);
    o->Add<SphereCollider>()->radius = radius;
    return o;
  }
  RigidBody* Body(Object* o, float mass = 1, bool gravity = true) {
    auto* b = o->Add<RigidBody>();
    b->mass = mass;
    b->useGravity = gravity;
    b->angularDrag = 0;
    return b;
  }
  /// Flat ground of `size` x `size` units centred on the origin at height `y`.
  Object* Ground(float y = 0, int size = 40) {
    Object* o = world.CreateObject("Ground");
    auto* t = o->Add<Terrain>();
    t->SetFlat(size + 1, size + 1, 1.0f, 0.0f);
    t->origin = Vec3(-size / 2.0f, y, -size / 2.0f);
    o->Add<HeightFieldCollider>();
    return o;
  }
};

}  // namespace physics_test
