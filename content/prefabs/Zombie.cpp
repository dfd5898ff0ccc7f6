// Zombie templates: bones (shared by name with the dead bodies), part
// colliders tagged "Enemy", hit zones, an animator, and three dead bodies.
#include "content/art/Look.h"
#include "content/prefabs/Prefabs.h"
#include "content/prefabs/ZombieBody.h"
#include "content/sounds/Sounds.h"
#include "gameplay/Enemy.h"
#include "gameplay/StatusZombie.h"
#include "platform/physics.h"
#include "weapons/AS_BulletHiter.h"

namespace content {

using namespace holdout;

namespace {

constexpr int kHeadScore = 100;
constexpr int kBodyScore = 50;

// Every collider object below the zombie gets a zone: the head's a head
// zone, every other part a body zone.
void AddHitZones(Object* zombie, Object* splash) {
  Object* head = zombie->FindDescendant("Head");
  for (eng::Collider* c : zombie->GetAllInDescendants<eng::Collider>(true)) {
    Object& part = c->Owner();
    if (part.Get<AS_BulletHiter>()) continue;
    bool isHead = head && (&part == head || part.Parent() == head);
    AS_BulletHiter* zone = isHead ? static_cast<AS_BulletHiter*>(part.Add<Hit_Head>()) : part.Add<Hit_Body>();
    zone->score = isHead ? kHeadScore : kBodyScore;
    zone->RootObject = zombie;
    zone->Sounds = Sounds().fleshImpacts;
    zone->ParticleHit = splash;
  }
}

Object* MakeZombie(eng::World& world, const std::string& name, float speed, int hp, float scale, Object* splash,
                   bool brute, bool deadBodies) {
  Object* zombie = world.CreateTemplate(name);
  zombie->SetLocalScale(Vec3(scale));
  BuildZombieBones(world, zombie);
  AddZombieColliders(zombie);
  AddHitZones(zombie, splash);
  zombie->Add<Animator>();
  DressZombie(zombie, brute);
  zombie->Add<Enemy>()->Speed = speed;
  StatusZombie* status = zombie->Add<StatusZombie>();
  status->hp = hp;
  for (const char* kind : {"DeadBodyA", "DeadBodyB", "DeadBodyHead"}) {
    if (!deadBodies) break;
    Object* body = MakeRagdollTemplate(world, name + kind);
    body->SetLocalScale(Vec3(scale));
    DressZombie(body, brute, true);
    status->deadbody.push_back(body);
  }
  return zombie;
}

}  // namespace

ZombieKinds MakeZombieTemplates(eng::World& world, bool deadBodies) {
  Object* splash = MakeBloodSplash(world);
  ZombieKinds kinds;
  kinds.common = MakeZombie(world, "Zombie", 3.0f, 100, 1.0f, splash, false, deadBodies);
  kinds.rare = MakeZombie(world, "ZombieBrute", 2.2f, 300, 1.3f, splash, true, deadBodies);
  return kinds;
}

}  // namespace content
