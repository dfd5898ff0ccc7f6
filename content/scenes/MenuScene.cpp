// Scene 1: the menu over the battlefield at dusk, where a few zombies wander
// about.
#include "content/art/Look.h"
#include "content/prefabs/Prefabs.h"
#include "content/scenes/Scenes.h"
#include "content/screens/MenuCanvas.h"
#include "gameplay/Enemy.h"
#include "platform/audio.h"
#include "platform/render.h"

namespace content {

using namespace holdout;

namespace {
// The decorative zombies wander about (-810, 0, 110); the battlefield is laid
// out for a vantage point 60 units away, and the view looks there from 35
// units, so they walk between the title and the play button.
const Vec3 kVantage(-810, 0, 50);
const Vec3 kView = kVantage + Vec3(0, 2.2f, 25);
}  // namespace

void BuildMenuScene(eng::World& world) {
  ZombieKinds kinds = MakeZombieTemplates(world, false);  // they wander, never die
  BuildBattlefield(world, kVantage, false);
  DressBattlefield(world);

  Object* view = world.CreateObject("MenuCamera");
  view->SetPose(kView, eng::LookRotation(Vec3(0, -0.02f, 1)));
  eng::Camera* cam = view->Add<eng::Camera>();
  cam->fieldOfView = 35;
  cam->farClip = 600;
  view->Add<eng::AudioListener>();

  for (int i = 0; i < 6; ++i) {
    Object* tmpl = i % 4 == 3 ? kinds.rare : kinds.common;
    Vec3 at(-818.0f + 3.2f * static_cast<float>(i), 0, 102.0f + 2.5f * static_cast<float>(i % 3));
    Object* zombie = world.Spawn(*tmpl, at, eng::AngleAxis(40.0f * static_cast<float>(i), eng::kUp));
    Enemy* enemy = zombie->Get<Enemy>();
    enemy->menuMode = true;
    enemy->Speed = 1.2f;
  }

  BuildMenuCanvas(world);
}

}  // namespace content
