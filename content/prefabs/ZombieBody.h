#pragma once
// The bone layout shared by zombies and their dead bodies. The names are
// what ties them together: a dead body copies each zombie bone's pose onto
// its bone of the same name. At scale 1 the body is about 1.8 units tall,
// feet at the owner's origin, facing +z.
//   Root (hips, y 1.0) ─┬─ Spine ─┬─ Head
//                       │         ├─ ArmL, ArmR
//                       └─ LegL, LegR
// Everything here depends on the engine only and runs at content build time
// (main thread), on templates or live objects alike.
#include <string>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace content {

/// Makes the seven bones under `owner` as plain transforms (rest pose:
/// arms and legs hanging straight down). Nothing if `owner` is null.
void BuildZombieBones(eng::World& world, eng::Object* owner);

/// Puts a body-less collider on each bone of `owner` (box hips and chest,
/// sphere head, capsule limbs) and tags every bone "Enemy". Bones stay on
/// layer 0. Missing bones are skipped; nothing if `owner` is null.
void AddZombieColliders(eng::Object* owner);

/// A dead-body template named `name`: the same bones, each with a rigid
/// body (about 70 kg in all), a collider and, except "Root", a joint to its
/// parent bone with human-like limits, so a copy falls and folds as a ragdoll.
eng::Object* MakeRagdollTemplate(eng::World& world, const std::string& name);

}  // namespace content
