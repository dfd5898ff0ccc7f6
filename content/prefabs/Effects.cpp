// Impact effects.
#include "content/art/Look.h"
#include "content/prefabs/Prefabs.h"
#include "platform/render.h"

namespace content {

using namespace holdout;

// The caller owns the choice of use: MakeBulletTemplate stores this template in the bullet's
// ParticleHit.
Object* MakeImpactDust(eng::World& world) {
  Object* dust = world.CreateTemplate("ImpactDust");
  dust->Add<eng::MeshRenderer>()->color = eng::Vec4(0.55f, 0.5f, 0.42f, 0.8f);
  DressImpactDust(dust);
  return dust;
}

// MakeZombieTemplates calls this once, so both zombie kinds share one template through their hit
// zones.
Object* MakeBloodSplash(eng::World& world) {
  Object* splash = world.CreateTemplate("BloodSplash");
  splash->Add<eng::MeshRenderer>()->color = eng::Vec4(0.25f, 0.03f, 0.03f, 0.9f);
  DressBloodSplash(splash);
  return splash;
}

}  // namespace content
