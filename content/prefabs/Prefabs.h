#pragma once
// Templates and set pieces the game scene is built from.
#include "platform/engine.h"

namespace content {
using holdout::Vec3;
}

namespace content {

/// Layers the game gives meaning to. The bullet's rays skip 2, 4, 9, 26, 27 and 29.
enum Layer : int {
  kLayerDefault = 0,
  kLayerIgnoreRays = 2,  ///< trigger volumes
  kLayerRifle = 8,       ///< the held rifle, drawn only by the rifle's view camera
  kLayerBullets = 9,
};

struct ZombieKinds {
  holdout::Object* common = nullptr;  ///< entry 0 of the spawner's list
  holdout::Object* rare = nullptr;    ///< entry 1: larger, darker, tougher
};

/// The two zombie templates, each with its dead bodies (two for body hits,
/// one for head hits) that share its bone names, hit zones and animator.
/// Without `deadBodies` (the menu's wandering zombies, which never die) the
/// templates carry no dead bodies, which makes them quicker to build.
ZombieKinds MakeZombieTemplates(eng::World& world, bool deadBodies = true);

/// The bullet template: a light physics body with a tiny trigger collider,
/// a renderer hidden until it leaves the muzzle, tag "Bullet".
holdout::Object* MakeBulletTemplate(eng::World& world);

/// The player at the origin facing +z: aim controller, motor, touch driver,
/// gun handle, the first-person camera, the rifle's view camera and the rifle.
holdout::Object* BuildPlayer(eng::World& world, holdout::Object* bulletTemplate);

/// Impact effects: dust where a bullet strikes the ground or scenery, a dark
/// splash where it strikes a zombie. Both remove themselves when copied.
holdout::Object* MakeImpactDust(eng::World& world);
holdout::Object* MakeBloodSplash(eng::World& world);

/// The bullet camera and its four presets; returns the camera object.
holdout::Object* BuildActionCamera(eng::World& world);

/// Height-field ground and scenery colliders around `center` (the player's
/// vantage point), and with `withTrigger` the trigger volume around it.
void BuildBattlefield(eng::World& world, Vec3 center = Vec3(0), bool withTrigger = true);

}  // namespace content
