#pragma once
// The game's content: scenes 0 (loading), 1 (menu) and 2 (game), and the
// templates they use, all built in code.
#include "app/Manager.h"
#include "engine/core/World.h"

namespace content {

/// The store platform the manager is made with: the build's HOLDOUT_PLATFORM
/// (Android on the desktop) unless set here before the first scene. Main thread.
void SetPlatform(holdout::Manager::Platform platform);
holdout::Manager::Platform Platform();

/// Registers the three scenes with the world.
void RegisterScenes(eng::World& world);

/// Starts a run in scene `index`. Scene 0 starts the application as usual.
/// Any other scene gets the manager that scene 0 would have made, without its
/// hop to the menu; a `continueWave` above 0 hands the game scene a continue
/// at that wave.
void StartAt(eng::World& world, int index, int continueWave = 0);

}  // namespace content
