// Scene 2: the game. The player stands at the origin facing +z; zombies
// come from spawn points 60 to 90 units ahead.
#include <cmath>

#include "content/art/Look.h"
#include "content/prefabs/Prefabs.h"
#include "content/screens/GameCanvas.h"
#include "content/screens/Screens.h"
#include "content/scenes/Scenes.h"
#include "gameplay/GameLogic.h"
#include "gameplay/Spawner.h"

namespace content {

using namespace holdout;

namespace {

// Spawn points: (bearing in degrees from straight ahead, distance).
constexpr std::pair<float, float> kSpawnPoints[] = {
    {-32, 78}, {-22, 66}, {-12, 86}, {-4, 62}, {6, 90}, {14, 70}, {24, 84}, {33, 64},
};

void BuildSpawner(eng::World& world, GameLogic* logic, const ZombieKinds& kinds) {
  Object* spawnerObject = world.CreateObject("Spawner");
  // The spawner is itself a spawn point: straight ahead, facing the player.
  spawnerObject->SetPose(Vec3(0, 0, 75), eng::LookRotation(Vec3(0, 0, -1)));
  for (size_t i = 0; i < std::size(kSpawnPoints); ++i) {
    auto [bearing, distance] = kSpawnPoints[i];
    float rad = glm::radians(bearing);
    Vec3 position(std::sin(rad) * distance, 0, std::cos(rad) * distance);
    Object* point = world.CreateObject("SpawnPoint" + std::to_string(i), spawnerObject);
    // Face the player, turned a little so the first steps fan out.
    float skew = (i % 2 ? 12.0f : -12.0f);
    point->SetPose(position, eng::AngleAxis(skew, eng::kUp) * eng::LookRotation(-position));
  }
  Spawner* spawner = spawnerObject->Add<Spawner>();
  spawner->zombiesParent = world.CreateObject("Zombies");
  spawner->zombieTemplates = {kinds.common, kinds.rare};
  logic->zombieSpawner = spawner;
}

}  // namespace

void BuildGameScene(eng::World& world) {
  ZombieKinds kinds = MakeZombieTemplates(world);
  Object* bullet = MakeBulletTemplate(world);
  GameLogic* logic = world.CreateObject("GameLogic")->Add<GameLogic>();
  BuildPlayer(world, bullet);
  BuildActionCamera(world);
  BuildBattlefield(world);
  BuildSpawner(world, logic, kinds);
  DressBattlefield(world);  // after the spawner: the dirt tracks follow its spawn points
  // The scope's view while zoomed, then the interface over it.
  world.CreateObject("Scope")->Add<ScopeOverlay>();
  BuildGameCanvas(world);
}

}  // namespace content
