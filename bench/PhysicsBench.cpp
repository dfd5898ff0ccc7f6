// Physics costs in the game's worst scenes: a bullet's every-hit ray through
// a crowd of zombies, and one physics step with a walking crowd and falling
// dead bodies. Budgets: 20 us per ray, 2 ms per step (medians).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "content/prefabs/ZombieBody.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/Terrain.h"

using namespace eng;

namespace {

constexpr int kZombies = 200;
constexpr int kRagdolls = 20;

void MakeGround(World& world) {
  Object* ground = world.CreateObject("Ground");
  auto* t = ground->Add<Terrain>();
  t->SetFlat(201, 201, 1.0f, 0.0f);
  t->origin = Vec3(-100, 0, -50);
  ground->Add<HeightFieldCollider>();
}

// Zombies 60 to 90 units ahead of the player in a 60-degree fan: 20 files
// of 10, each file on a line from the player, as waves walk in.
constexpr int kFiles = 20;
Vec3 FileDirection(int file) {
  const float angle = glm::radians(-30.0f + 60.0f * (file + 0.5f) / kFiles);
  return Vec3(std::sin(angle), 0, std::cos(angle));
}

std::vector<Object*> MakeCrowd(World& world) {
  std::vector<Object*> crowd;
  for (int i = 0; i < kZombies; ++i) {
    Object* z = world.CreateObject("Zombie");
    content::BuildZombieBones(world, z);
    content::AddZombieColliders(z);
    const Vec3 along = FileDirection(i % kFiles);
    const float distance = 60.0f + 30.0f * float(i / kFiles) / (kZombies / kFiles - 1);
    z->SetPose(along * distance, LookRotation(-along));
    crowd.push_back(z);
  }
  return crowd;
}

void BM_PhysicsRayCastAllThroughCrowd(benchmark::State& state) {
  World world;
  world.BuildNow([&] {
    MakeGround(world);
    MakeCrowd(world);
  });
  PhysicsWorld& physics = PhysicsWorld::Of(world);
  physics.PhysicsStep(world, 0.02f);
  size_t hits = 0;
  for (auto _ : state) {
    // Down one file at chest height: every zombie in it is hit.
    std::vector<RayHit> all = physics.RayCastAll(Vec3(0, 1.35f, 0), FileDirection(kFiles / 2), 2000.0f);
    hits = all.size();
    benchmark::DoNotOptimize(all.data());
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_PhysicsRayCastAllThroughCrowd)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

// The same ray when the crowd has just walked: the first query after moves
// re-reads the poses of the colliders it could meet (later queries in the
// frame do not). Argument 1: each zombie's parts declared as a group, as the
// game's gait does, so only the zombies near the ray are re-read; 0: every
// collider is.
void BM_PhysicsRayCastAllAfterCrowdWalked(benchmark::State& state) {
  World world;
  std::vector<Object*> crowd;
  world.BuildNow([&] {
    MakeGround(world);
    crowd = MakeCrowd(world);
  });
  PhysicsWorld& physics = PhysicsWorld::Of(world);
  if (state.range(0))
    for (Object* z : crowd) physics.GroupColliders(*z, 3.0f);
  physics.PhysicsStep(world, 0.02f);
  std::vector<Vec3> starts;
  for (Object* z : crowd) starts.push_back(z->Position());
  int frame = 0;
  for (auto _ : state) {
    // Walk towards the player at 3 units/s in 60 Hz frames; back to the start every 10 s.
    const bool restart = ++frame % 600 == 0;
    for (size_t i = 0; i < crowd.size(); ++i)
      crowd[i]->SetPosition(restart ? starts[i] : crowd[i]->Position() + crowd[i]->Forward() * 0.05f);
    std::vector<RayHit> all = physics.RayCastAll(Vec3(0, 1.35f, 0), FileDirection(kFiles / 2), 2000.0f);
    benchmark::DoNotOptimize(all.data());
  }
}
BENCHMARK(BM_PhysicsRayCastAllAfterCrowdWalked)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_PhysicsStepWalkingCrowdAndFallingBodies(benchmark::State& state) {
  World world;
  std::vector<Object*> crowd, bodies;
  world.BuildNow([&] {
    MakeGround(world);
    crowd = MakeCrowd(world);
  });
  Object* tmpl = content::MakeRagdollTemplate(world, "DeadBody");
  std::vector<Vec3> starts;
  for (Object* z : crowd) starts.push_back(z->Position());
  for (int i = 0; i < kRagdolls; ++i)
    bodies.push_back(world.Spawn(*tmpl, starts[i * 10] + Vec3(0.5f, 3, 0), Identity()));
  PhysicsWorld& physics = PhysicsWorld::Of(world);
  auto reset = [&] {
    for (size_t i = 0; i < crowd.size(); ++i) crowd[i]->SetPosition(starts[i]);
    for (int i = 0; i < kRagdolls; ++i) {
      bodies[i]->SetPose(starts[i * 10] + Vec3(0.5f, 3 + i % 4, 0), Identity());
      for (RigidBody* b : bodies[i]->GetAllInDescendants<RigidBody>()) {
        b->SetVelocity(Vec3(0, 0, 2));
        b->SetAngularVelocity(Vec3(0));
      }
    }
  };
  reset();
  physics.PhysicsStep(world, 0.02f);
  int step = 0;
  for (auto _ : state) {
    if (++step % 100 == 0) {  // every 2 s of game time the bodies fall again
      state.PauseTiming();
      reset();
      state.ResumeTiming();
    }
    for (Object* z : crowd) z->SetPosition(z->Position() + z->Forward() * 0.06f);  // 3 units/s
    physics.PhysicsStep(world, 0.02f);
  }
}
BENCHMARK(BM_PhysicsStepWalkingCrowdAndFallingBodies)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
