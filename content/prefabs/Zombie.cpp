// Zombie templates: a bone hierarchy whose names the dead bodies share.
#include "content/prefabs/Prefabs.h"
#include "gameplay/Enemy.h"
#include "gameplay/StatusZombie.h"

namespace content {

using namespace holdout;

namespace {

struct BoneSpec {
  const char* name;
  const char* parent;
  Vec3 localPosition;
};

// Heights in units for a zombie of scale 1 (about 1.8 units tall).
constexpr BoneSpec kBones[] = {
    {"Root", nullptr, {0, 1.0f, 0}},        {"Spine", "Root", {0, 0.25f, 0}},
    {"Head", "Spine", {0, 0.5f, 0}},        {"ArmL", "Spine", {-0.3f, 0.35f, 0}},
    {"ArmR", "Spine", {0.3f, 0.35f, 0}},    {"LegL", "Root", {-0.12f, -0.1f, 0}},
    {"LegR", "Root", {0.12f, -0.1f, 0}},
};

void BuildBones(eng::World& world, Object* owner) {
  for (const BoneSpec& b : kBones) {
    Object* parent = b.parent ? owner->FindDescendant(b.parent) : owner;
    Object* bone = world.CreateObject(b.name);
    bone->SetParent(parent, false);
    bone->SetLocalPosition(b.localPosition);
  }
}

Object* MakeDeadBody(eng::World& world, const std::string& name) {
  Object* body = world.CreateTemplate(name);
  BuildBones(world, body);
  return body;
}

Object* MakeZombie(eng::World& world, const std::string& name, float speed, int hp, float scale) {
  Object* zombie = world.CreateTemplate(name);
  zombie->SetLocalScale(Vec3(scale));
  BuildBones(world, zombie);
  zombie->Add<Animator>();
  Enemy* enemy = zombie->Add<Enemy>();
  enemy->Speed = speed;
  StatusZombie* status = zombie->Add<StatusZombie>();
  status->hp = hp;
  for (const char* kind : {"DeadBodyA", "DeadBodyB", "DeadBodyHead"})
    status->deadbody.push_back(MakeDeadBody(world, name + kind));
  return zombie;
}

}  // namespace

ZombieKinds MakeZombieTemplates(eng::World& world) {
  ZombieKinds kinds;
  kinds.common = MakeZombie(world, "Zombie", 3.0f, 100, 1.0f);
  kinds.rare = MakeZombie(world, "ZombieBrute", 2.2f, 300, 1.35f);
  return kinds;
}

}  // namespace content
