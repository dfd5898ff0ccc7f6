// holdout: parses the command line, sets up the world and runs the loop.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "Options.h"
#include "app/Manager.h"
#include "content/Content.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/SqliteStore.h"
#include "gameplay/GameLogic.h"

namespace {

nlohmann::json Summary(eng::World& world, long long frames, double wallMicros) {
  nlohmann::json s;
  s["scene"] = world.CurrentScene();
  s["frames"] = frames;
  s["gameTime"] = world.GetClock().time;
  s["timeScale"] = world.TimeScale();
  s["usPerFrame"] = frames > 0 ? wallMicros / static_cast<double>(frames) : 0.0;
  if (auto* logic = world.FindFirst<holdout::GameLogic>()) {
    s["wave"] = logic->numWave;
    s["kills"] = logic->numKills;
    s["score"] = logic->totalScore;
    s["zombiesAlive"] = logic->getZombiesLeft();
    s["playerAlive"] = logic->isAlive;
  }
  return s;
}

int RunHeadless(eng::World& world, const app::Options& o) {
  const float dt = static_cast<float>(o.dt);
  long long frames = 0;
  double wallMicros = 0;
  while (!world.QuitRequested()) {
    if (o.frames && frames >= *o.frames) break;
    if (o.seconds && world.GetClock().time >= *o.seconds - 1e-9) break;
    world.Frame(dt);
    wallMicros += world.LastFrameMicros();
    ++frames;
  }
  std::cout << Summary(world, frames, wallMicros).dump() << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::ParseResult parsed = app::ParseOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "holdout: %s\n", parsed.error.c_str());
    return 2;
  }
  app::Options o = parsed.options;
  if (o.help) {
    std::cout << app::HelpText();
    return 0;
  }
  if (!o.headless) {
    eng::Log::Warning("no window backend in this build yet; running headless");
    o.headless = true;
    if (!o.frames && !o.seconds) o.seconds = 60;
  }
  if (!o.frames && !o.seconds) o.seconds = 60;

  eng::World world;
  world.GetRandom().Seed(o.seed);
  std::filesystem::path data = o.dataDir.empty() ? eng::DefaultDataFolder() : std::filesystem::path(o.dataDir);
  world.SetStore(eng::SqliteStore::Open(data));
  content::RegisterScenes(world);
  content::StartAt(world, o.scene, o.wave);
  return RunHeadless(world, o);
}
