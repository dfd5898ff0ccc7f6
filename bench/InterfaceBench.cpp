// The game screen's interface pass: layout, touch routing and the draw queue
// of the real game canvas with 100 radar dots showing and seven hit-score
// labels rising. Headless (the quads are queued, not drawn).
#include <benchmark/benchmark.h>

#include "content/Content.h"
#include "engine/audio/AudioSystem.h"
#include "engine/ui/Pictures.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/Spawner.h"
#include "weapons/AS_BulletHiter.h"

namespace {

void BM_GameCanvasPass(benchmark::State& state) {
  eng::AudioSystem::DisableDevice();
  eng::World world;
  world.GetRandom().Seed(4);
  content::RegisterScenes(world);
  content::StartAt(world, 2, 20);
  world.Frame(1.0f / 60.0f);
  auto* spawner = world.FindFirst<holdout::Spawner>();
  while (spawner->zombies.size() < 100) spawner->StartSpawn();
  for (auto& z : spawner->zombies)
    if (eng::Object* o = z.Get()) o->SetPosition(o->Position() * 0.8f);  // all within the radar's range
  world.Frame(1.0f / 60.0f);
  // Seven labels in flight; they stay there, as no frame runs their routines.
  for (int i = 0; i < 7; ++i) holdout::AS_BulletHiter::OnHitScore.Raise(10 * i, eng::Vec3(i, 1.5f, 40));
  world.Frame(1.0f / 60.0f);
  eng::UiSystem& ui = eng::UiSystem::Of(world);
  for (auto _ : state) {
    eng::Pictures::BeginFrame();
    ui.InputStep(world);
    ui.DrawInterface(world);
    benchmark::DoNotOptimize(eng::Pictures::Queue().data());
  }
  state.counters["quads"] = static_cast<double>(ui.QuadsLastFrame());
}
BENCHMARK(BM_GameCanvasPass)->Unit(benchmark::kMicrosecond);

}  // namespace
