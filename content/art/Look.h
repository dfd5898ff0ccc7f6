#pragma once
// The game's look, built in code: meshes for the zombies, the rifle, the
// battlefield and the effects, and the dusk light. Each Dress function adds
// MeshRenderers (and decor objects where it says so) to objects the prefabs
// already made; none adds or changes colliders, tags or behaviours that
// gameplay reads. Meshes are built once per process and shared, so copies of
// a template draw together as one instanced call per part.
// Call from the main thread while building templates or a scene.
#include "platform/engine.h"

namespace content {

/// Puts shaped part meshes on the zombie bones under `root` ("Root",
/// "Spine", "Head", "ArmL", "ArmR", "LegL", "LegR"): hips, a torso with
/// shoulders and a torn shirt, a head with an open jaw, ragged arms and legs.
/// `brute` gives the rarer kind's bulkier, darker parts. A ZombieVariety on
/// `root` gives each walker its own shirt and trouser colours (a dead body
/// takes those of the zombie it replaces). Unless `deadBody`, a ZombieGait is
/// added to `root` so the zombie walks and idles. Meshes go
/// on the bone objects themselves (layer 0); a bone that already has a
/// MeshRenderer keeps it. Missing bones are skipped; a null root does nothing.
/// Use on zombie templates and on their dead-body templates alike, so a
/// ragdoll looks like the zombie that fell.
void DressZombie(eng::Object* root, bool brute, bool deadBody = false);

/// Adds a ZombieGait to `root` (nothing if it has one or root is null).
void AddZombieGait(eng::Object* root);

/// A bolt-action sniper rifle on the rifle object's parts: stock, receiver,
/// barrel and scope on "Body", the bolt handle on "BoltHandle", the magazine
/// on "Magazine" (each found below `rifle`; a missing one is skipped). Meant
/// for a rifle about (0.2, -0.2, 0.42) from a 50-degree view camera, +z
/// forward, bore axis at local y 0.05. Every object given a mesh is put on
/// `layer` (the rifle's view-camera layer). A null rifle does nothing.
void DressRifle(eng::Object* rifle, int layer = 8);

/// Dresses the battlefield built in the scene: the ground ("Ground", with a
/// Terrain) gets a coloured mesh of its height grid (dry grass, mud, dirt
/// tracks along the zombies' paths); "WallLeft", "WallRight", "WallBack",
/// "CrateA", "CrateB" and "Barricade" get ruined-wall, crate and sandbag
/// meshes of their BoxCollider's size; dead trees, rubble and grass are added
/// as collider-less decor objects (named "Decor*") around the spawn area
/// (all laid out around the ground's position, the battlefield's centre);
/// and the world's Renderer gets the dusk light, sky and fog (now, or on the
/// first frames once a window has installed it: see "DecorLight").
/// Missing pieces are skipped (logged once).
void DressBattlefield(eng::World& world);

/// Sets the dusk light, sky and fog on the world's Renderer (nothing
/// without one). DressBattlefield calls it; a scene without a battlefield
/// (or a test) may call it alone.
void ApplyDuskLight(eng::World& world);

/// A small brass bullet with a faint tracer streak behind it (+z forward) on
/// the bullet's MeshRenderer (added if missing).
void DressBullet(eng::Object* bullet);

/// A tan dust puff on the effect's MeshRenderer (added if missing) and an
/// ImpactPuff that grows and fades it over 2 s. Keeps the renderer's colour.
void DressImpactDust(eng::Object* dust);

/// A red spray of drops along +z on the effect's MeshRenderer (added if
/// missing; its colour is set to the blood red) and an ImpactPuff that
/// spreads and fades it over 2 s.
void DressBloodSplash(eng::Object* splash);

}  // namespace content
