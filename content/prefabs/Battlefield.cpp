// The battlefield: a height-field ground, ruins at the edges of the spawn
// area, and the trigger volume around the player.
#include <cmath>

#include "content/prefabs/Prefabs.h"
#include "gameplay/DeadTrigger.h"
#include "platform/physics.h"

namespace content {

using namespace holdout;

namespace {

// Gentle rolling ground, flat around the player so the view is clear.
float GroundHeight(float x, float z) {
  float r = std::sqrt(x * x + z * z);
  float flat = glm::clamp((r - 12.0f) / 30.0f, 0.0f, 1.0f);
  // Zombies walk on level ground: the fan they come in by stays flat, the
  // hills rise beside and beyond it.
  float bearing = std::fabs(glm::degrees(std::atan2(x, z)));
  flat *= std::max(glm::clamp((bearing - 42.0f) / 12.0f, 0.0f, 1.0f), glm::clamp((r - 100.0f) / 15.0f, 0.0f, 1.0f));
  float h = 0.6f * std::sin(x * 0.07f) * std::cos(z * 0.05f) + 0.35f * std::sin(x * 0.19f + z * 0.13f);
  return h * flat;
}

// A box standing on the ground at `at` (relative to the battlefield's centre).
void Crate(eng::World& world, const std::string& name, Vec3 at, Vec3 size, float yaw, Vec3 center) {
  at.y += GroundHeight(at.x, at.z);
  at += center;
  Object* o = world.CreateObject(name);
  o->SetPose(at + Vec3(0, size.y * 0.5f, 0), eng::AngleAxis(yaw, eng::kUp));
  o->Add<eng::BoxCollider>()->size = size;
}

}  // namespace

void BuildBattlefield(eng::World& world, Vec3 center, bool withTrigger) {
  Object* ground = world.CreateObject("Ground");
  eng::Terrain* terrain = ground->Add<eng::Terrain>();
  const int cells = 128;
  const float size = 400.0f;
  const float cell = size / cells;
  terrain->SetFlat(cells + 1, cells + 1, cell, 0);
  terrain->origin = Vec3(-size * 0.5f, 0, -size * 0.5f);
  ground->SetPosition(center);
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i)
      terrain->heights[static_cast<size_t>(j) * (cells + 1) + i] =
          GroundHeight(terrain->origin.x + i * cell, terrain->origin.z + j * cell);
  ground->Add<eng::HeightFieldCollider>();

  // Ruined walls, crates and barricades where the zombies come in.
  Crate(world, "WallLeft", Vec3(-38, 0, 58), Vec3(9, 3.2f, 0.8f), 25, center);
  Crate(world, "WallRight", Vec3(41, 0, 62), Vec3(7, 2.6f, 0.8f), -30, center);
  Crate(world, "WallBack", Vec3(-8, 0, 104), Vec3(14, 4.0f, 1.0f), 4, center);
  Crate(world, "CrateA", Vec3(-17, 0, 46), Vec3(1.4f, 1.4f, 1.4f), 15, center);
  Crate(world, "CrateB", Vec3(19, 0, 50), Vec3(1.2f, 1.2f, 1.2f), 40, center);
  Crate(world, "Barricade", Vec3(3, 0, 40), Vec3(5, 1.1f, 0.5f), -8, center);

  if (!withTrigger) return;
  // Whatever walks into this reaches the player.
  Object* trigger = world.CreateObject("DeadTrigger");
  trigger->SetLayer(kLayerIgnoreRays);
  trigger->SetPosition(center);
  auto* volume = trigger->Add<eng::SphereCollider>();
  volume->radius = 2.5f;
  volume->isTrigger = true;
  trigger->Add<DeadTrigger>();
}

}  // namespace content
