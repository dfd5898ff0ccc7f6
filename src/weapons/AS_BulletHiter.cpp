#include "weapons/AS_BulletHiter.h"

#include "gameplay/GameLogic.h"
#include "gameplay/StatusZombie.h"
#include "weapons/AS_Bullet.h"
#include "weapons/AS_SoundOnHit.h"

namespace holdout {

void AS_BulletHiter::OnCreate() {
  if (!RootObject) RootObject = &Owner();
}

void AS_BulletHiter::OnBegin() { gameLogic = Engine().FindFirst<GameLogic>(); }

void AS_BulletHiter::OnHit(const eng::RayHit& hit, AS_Bullet&) {
  if (!OnHitScore.Empty()) OnHitScore.Raise(score, hit.point);
}

void AS_BulletHiter::AddAudio(Vec3 point) {
  // The named object is the template of the copy; having no sounds, it
  // removes itself after 3 s like any sound object.
  Object* holder = Engine().CreateObject("SoundHit");
  holder->Add<AS_SoundOnHit>();
  Object* copy = Engine().Spawn(*holder, point, eng::Identity());
  copy->Get<AS_SoundOnHit>()->Sounds = Sounds;
  Engine().Destroy(copy, 3.0f);
  // A bullet still in flight when the player died kills no more for the
  // count: the game over already showed and reported it.
  if (GameLogic* logic = gameLogic.Get(); logic && logic->isAlive) logic->numKills = logic->numKills + 1;
}

namespace {
StatusZombie* ZombieOf(const Ref<Object>& root) {
  Object* o = root.Get();
  return o ? o->Get<StatusZombie>() : nullptr;
}
}  // namespace

void Hit_Head::OnHit(const eng::RayHit& hit, AS_Bullet& bullet) {
  if (StatusZombie* zombie = ZombieOf(RootObject)) {
    int n = Rng().Range(0, 20);
    zombie->ApplyDamage(10000, bullet.Owner().Forward() * static_cast<float>(n), 2);
  }
  AddAudio(hit.point);
  if (!OnHeadshot.Empty()) OnHeadshot.Raise(hit.point);
  AS_BulletHiter::OnHit(hit, bullet);
}

void Hit_Body::OnHit(const eng::RayHit& hit, AS_Bullet& bullet) {
  if (StatusZombie* zombie = ZombieOf(RootObject)) {
    int n = Rng().Range(50, 150);
    // Gives 0 or 1, the upper bound being exclusive; the head zone passes 2.
    int d = Rng().Range(0, 2);
    zombie->ApplyDamage(100, bullet.Owner().Forward() * static_cast<float>(n), d);
  }
  AddAudio(hit.point);
  AS_BulletHiter::OnHit(hit, bullet);
}

void Hit_Normal::OnHit(const eng::RayHit& hit, AS_Bullet& bullet) {
  AddAudio(hit.point);
  AS_BulletHiter::OnHit(hit, bullet);
}

}  // namespace holdout
