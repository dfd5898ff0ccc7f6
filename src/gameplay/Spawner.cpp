#include "gameplay/Spawner.h"

#include <algorithm>

#include "gameplay/GameLogic.h"
#include "gameplay/StatusZombie.h"

namespace holdout {

namespace {
void CollectActiveDescendants(Object& o, std::vector<Ref<Object>>& out) {
  for (Object* c : o.Children()) {
    if (!c->ActiveSelf()) continue;
    out.push_back(c);
    CollectActiveDescendants(*c, out);
  }
}
}  // namespace

void Spawner::OnBegin() {
  if (Object* o = Engine().FindByName("GameLogic")) gameLogic = o->Get<GameLogic>();
  timer = static_cast<float>(GameTime());
  spawnPoints.clear();
  spawnPoints.push_back(&Owner());
  CollectActiveDescendants(Owner(), spawnPoints);
  ComputeSpawnTime();
}

void Spawner::ComputeSpawnTime() {
  float r = Rng().Range(-0.2f, 0.5f);
  float wave = gameLogic ? static_cast<float>(gameLogic->numWave) : 0.0f;
  spawnTime = r + 3.0f / ((wave + 0.25f) * 0.5f);
}

void Spawner::StartSpawn() {
  spawning = true;
  SpawnZombie();
  ComputeSpawnTime();
}

void Spawner::StopSpawn() {
  timer = 0;
  spawning = false;
}

void Spawner::OnFrame() {
  if (!spawning) return;
  timer += DeltaTime();
  if (timer > spawnTime) {
    timer = 0;
    SpawnZombie();
    ComputeSpawnTime();
  }
}

void Spawner::SpawnZombie() {
  if (spawnPoints.empty() || zombieTemplates.size() < 2) {
    Log::Error("Spawner: needs at least one spawn point and two zombie templates");
    return;
  }
  Object* point = spawnPoints[Rng().Range(0, static_cast<int>(spawnPoints.size()))].Get();
  Object* tmpl = (Rng().Range(0.0f, 1.0f) < 0.2f ? zombieTemplates[1] : zombieTemplates[0]).Get();
  if (!point || !tmpl) return;
  Object* zombie = Engine().Spawn(*tmpl, point->Position(), point->Rotation());
  if (Object* parent = zombiesParent.Get()) zombie->SetParent(parent, true);
  Ref<Object> ref = zombie;
  if (StatusZombie* status = zombie->Get<StatusZombie>()) {
    Ref<Spawner> self = this;
    status->OnZombieDispose.Add([self, ref](Object* dead) {
      Spawner* s = self.Get();
      if (!s) return;
      std::erase_if(s->zombies, [&](const Ref<Object>& z) { return !z || z.Get() == ref.Get(); });
      OnDespawn.Raise(dead);
    });
  }
  zombies.push_back(ref);
  OnSpawn.Raise(zombie);
}

}  // namespace holdout
