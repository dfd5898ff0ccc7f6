#pragma once
// The real game scene a second in, with the rifle raised and ready: for
// tests that drive the player's controls (desktop keys and mouse, a game
// controller) through the bindings into the rifle and the aim.
#include "app/Manager.h"
#include "content/Content.h"
#include "engine/audio/AudioSystem.h"
#include "gameplay/GameLogic.h"
#include "support/GameFixture.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"

namespace testing_support {

class ReadyRifleFixture : public GameFixture {
 protected:
  void SetUp() override {
    eng::AudioSystem::DisableDevice();
    content::RegisterScenes(world);
    content::StartAt(world, holdout::Manager::SCENE_GAME);
    Step(60);  // the rifle is raised and ready
    logic = world.FindFirst<holdout::GameLogic>();
    ASSERT_NE(logic, nullptr);
    handle = world.FindByTag(holdout::Manager::TAG_PLAYER)->Get<holdout::GunHandle>();
    ASSERT_NE(handle, nullptr);
    gun = handle->CurrentGun.Get();
    ASSERT_NE(gun, nullptr);
  }

  holdout::GunHandle* handle = nullptr;
  holdout::Gun* gun = nullptr;
};

}  // namespace testing_support
