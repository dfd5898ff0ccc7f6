// A heavy game frame: wave 20 with 100 live zombies, 5 bullets in flight and
// the bullet camera easing the time scale. Simulation only (no renderer).
#include <benchmark/benchmark.h>

#include "actioncamera/AS_ActionCamera.h"
#include "content/Content.h"
#include "engine/audio/AudioSystem.h"
#include "gameplay/GameLogic.h"
#include "gameplay/Spawner.h"
#include "weapons/Gun.h"

namespace {

using namespace holdout;

struct HeavyScene {
  eng::World world;
  GameLogic* logic = nullptr;
  Spawner* spawner = nullptr;
  Object* bullet = nullptr;
  AS_ActionCamera* camera = nullptr;
  Object* eyes = nullptr;

  HeavyScene() {
    eng::AudioSystem::DisableDevice();
    world.GetRandom().Seed(20);
    content::RegisterScenes(world);
    content::StartAt(world, 2, 20);
    world.Frame(1.0f / 60.0f);
    logic = world.FindFirst<GameLogic>();
    spawner = logic->zombieSpawner.Get();
    camera = world.FindFirst<AS_ActionCamera>();
    Gun* gun = world.FindFirst<Gun>();
    bullet = gun->Bullets.Get();
    eyes = gun->NormalCamera.Get();
    TopUp();
  }
  // Keeps the load steady: 100 zombies beyond 40 units, 5 bullets, the camera easing.
  void TopUp() {
    for (auto& z : spawner->zombies)
      if (Object* o = z.Get(); o && glm::length(o->Position()) < 40) o->SetPosition(o->Position() * 2.0f);
    while (spawner->zombies.size() < 100) spawner->StartSpawn();
    int live = 0;
    for (Object* o : world.LiveObjects()) live += o->Name() == "Bullet";
    // Bullets pass just over the crowd: every frame casts their rays through
    // it, and the crowd stays whole.
    for (; live < 5; ++live) {
      float yaw = static_cast<float>(live * 7 - 14);
      world.Spawn(*bullet, eyes->Position(), eng::AngleAxis(yaw, eng::kUp) * eng::LookRotation(Vec3(0, 0.01f, 1)));
    }
    camera->Slowmotion(0.3f, 100.0f);
  }
};

void BM_GameFrameWave20(benchmark::State& state) {
  HeavyScene scene;
  int frame = 0;
  for (auto _ : state) {
    if (++frame % 60 == 0) {
      state.PauseTiming();
      scene.TopUp();
      state.ResumeTiming();
    }
    scene.world.Frame(1.0f / 60.0f);
  }
  state.counters["zombies"] = static_cast<double>(scene.spawner->zombies.size());
}
BENCHMARK(BM_GameFrameWave20)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
