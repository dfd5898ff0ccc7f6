/*
 * Ties scene indices to their builder functions and starts the program at a chosen scene, creating
 * the Manager first unless that is the loading scene.
 */
#include "content/Content.h"

#include "app/Manager.h"
#include "content/scenes/Scenes.h"

namespace content {

void RegisterScenes(eng::World& world) {
  world.RegisterScene(holdout::Manager::SCENE_LOADING, BuildLoadingScene);
  world.RegisterScene(holdout::Manager::SCENE_MENU, BuildMenuScene);
  world.RegisterScene(holdout::Manager::SCENE_GAME, BuildGameScene);
}

void StartAt(eng::World& world, int index, int continueWave) {
  using holdout::Manager;
  if (index == Manager::SCENE_LOADING) {
    world.LoadSceneNow(index);
    return;
  }
  world.BuildNow([&] { BuildManagerObject(world); });
  Manager* manager = world.FindFirst<Manager>();
  // A GoToGame call still pending could replace the scene loaded below.
  manager->CancelCalls(&Manager::GoToGame);
  if (continueWave > 0) manager->SetPlayerContinue(continueWave, 0, 0);
  world.LoadSceneNow(index);
}

}  // namespace content
