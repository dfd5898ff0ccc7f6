#pragma once
// The game scene's zombie spawner: while a wave runs it copies zombie
// templates at random spawn points, at an interval that shrinks with the
// wave number, and keeps the live list that decides when the next wave may start.
#include <vector>

#include "platform/engine.h"

namespace holdout {

class GameLogic;

class Spawner : public Component<Spawner> {
 public:
  Ref<GameLogic> gameLogic;
  Ref<Object> zombiesParent;
  /// Entry 0 is the common zombie, entry 1 the rarer one.
  std::vector<Ref<Object>> zombieTemplates;
  /// Live list: spawned and not yet dead, in spawn order.
  std::vector<Ref<Object>> zombies;

  static inline Notification<Object*> OnSpawn;
  static inline Notification<Object*> OnDespawn;

  /// Spawning on; one zombie at once, then a new interval.
  void StartSpawn();
  void StopSpawn();
  bool ZombiesDead() const { return zombies.empty(); }

  void OnBegin() override;
  void OnFrame() override;

  // Exposed for tests.
  float SpawnTime() const { return spawnTime; }
  float Timer() const { return timer; }
  bool Spawning() const { return spawning; }
  const std::vector<Ref<Object>>& SpawnPoints() const { return spawnPoints; }

 private:
  void ComputeSpawnTime();
  void SpawnZombie();

  float timer = 0;
  bool spawning = false;
  float spawnTime = 0;
  std::vector<Ref<Object>> spawnPoints;
};

}  // namespace holdout
