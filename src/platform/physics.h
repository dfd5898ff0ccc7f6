#pragma once
// Physics as the game sees it: colliders, rigid bodies, trigger volumes,
// terrain and ray casts with 32-bit layer masks.
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/Terrain.h"
#include "platform/engine.h"

namespace holdout {

inline eng::PhysicsWorld& Physics() { return eng::PhysicsWorld::Of(Engine()); }

}  // namespace holdout
