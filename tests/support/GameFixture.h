#pragma once
// A game-scene fixture: a manager (as the loading scene makes it, without
// its hop to the menu), then a small game scene with GameLogic, a spawner
// with one spawn point and two tiny zombie templates, built through the
// same lifecycle as a loaded scene. Frames use exact binary deltas so
// thresholds land where a test wants them.
#include "app/Manager.h"
#include "gameplay/GameLogic.h"
#include "gameplay/Spawner.h"
#include "gameplay/StatusZombie.h"
#include "services/ManagerServices.h"
#include "support/WorldFixture.h"

namespace testing_support {

class GameFixture : public WorldFixture {
 protected:
  GameFixture() { holdout::Manager::ResetForTests(); }
  ~GameFixture() override { holdout::Manager::ResetForTests(); }

  /// The manager, kept across loads, with a leaderboard service.
  holdout::Manager* MakeManager() {
    world.BuildNow([&] {
      eng::Object* o = world.CreateObject("Manager");
      manager = o->Add<holdout::Manager>();
      manager->managerServices = world.CreateObject("ManagerServices", o)->Add<holdout::ManagerServices>();
    });
    manager->CancelCalls(&holdout::Manager::GoToGame);
    return manager;
  }

  /// Builds the game scene's spine; `spawnPoints` extra children of the spawner.
  void BuildGame(int spawnPoints = 0) {
    world.BuildNow([&] {
      eng::Object* t0 = MakeZombieTemplate("Zombie");
      eng::Object* t1 = MakeZombieTemplate("ZombieBrute");
      logic = world.CreateObject("GameLogic")->Add<holdout::GameLogic>();
      eng::Object* so = world.CreateObject("Spawner");
      so->SetPosition(eng::Vec3(0, 0, 70));
      for (int i = 0; i < spawnPoints; ++i)
        world.CreateObject("Point" + std::to_string(i), so)->SetPosition(eng::Vec3(10.0f * (i + 1), 0, 70));
      spawner = so->Add<holdout::Spawner>();
      spawner->zombieTemplates = {t0, t1};
      spawner->zombiesParent = world.CreateObject("Zombies");
      logic->zombieSpawner = spawner;
    });
  }

  eng::Object* MakeZombieTemplate(const std::string& name) {
    eng::Object* t = world.CreateTemplate(name);
    auto* status = t->Add<holdout::StatusZombie>();
    for (int i = 0; i < 3; ++i) {
      eng::Object* body = world.CreateTemplate(name + "Body" + std::to_string(i));
      world.CreateObject("Root", body);
      status->deadbody.push_back(body);
    }
    return t;
  }

  /// Kills every live zombie through its death step.
  void KillAll() {
    auto live = spawner->zombies;
    for (auto& z : live)
      if (z) z->Get<holdout::StatusZombie>()->ApplyDamage(10000, eng::Vec3(0), 0);
  }

  holdout::Manager* manager = nullptr;
  holdout::GameLogic* logic = nullptr;
  holdout::Spawner* spawner = nullptr;
};

}  // namespace testing_support
