#include "ui/game/MapController.h"

#include "gameplay/Spawner.h"
#include "ui/game/EnemyDotController.h"

namespace holdout {

void MapController::OnEnabled() { Spawner::OnSpawn.Add(this, &MapController::OnEnemySpawn); }
void MapController::OnDisabled() { Spawner::OnSpawn.Remove(this, &MapController::OnEnemySpawn); }

EnemyDotController* MapController::MakeDot() {
  Object* source = enemyDotTemplate.Get();
  UiRect* holder = mapHolder.Get();
  if (!source || !holder) return nullptr;
  Object* copy = Engine().Spawn(*source, Vec3(0), eng::Identity(), &holder->Owner());
  EnemyDotController* dot = copy->Get<EnemyDotController>();
  if (!dot) {
    Log::Warning("MapController: the dot template has no EnemyDotController");
    return nullptr;
  }
  dot->Init(this, player.Get(), enemyDistanceRange, kMapRadius);
  dot->pulseRange = pulseRange;
  return dot;
}

void MapController::OnBegin() {
  for (int i = 0; i < kPoolSize; ++i)
    if (EnemyDotController* dot = MakeDot()) {
      dot->Owner().SetActive(false);
      dotQueue.push_back(dot);
    }
}

void MapController::OnEnemySpawn(Object* enemy) {
  EnemyDotController* dot = nullptr;
  // A reference to a dot destroyed while idle yields null and is dropped, so the loop ends at a
  // live dot or an empty queue.
  while (!dot && !dotQueue.empty()) {
    dot = dotQueue.front().Get();
    dotQueue.pop_front();
  }
  if (dot) dot->Owner().SetActive(true);
  else dot = MakeDot();
  if (dot) dot->Follow(enemy);
}

void MapController::Recycle(EnemyDotController* enemyController) {
  if (!enemyController) return;
  // A dot queued twice would be handed to two enemies at once.
  for (auto& queued : dotQueue)
    if (queued.Get() == enemyController) return;
  enemyController->Owner().SetActive(false);
  dotQueue.push_back(enemyController);
}

void MapController::OnAfterFrame() {
  Object* center = player.Get();
  UiRect* holder = mapHolder.Get();
  if (!center || !holder) return;
  // A turn of -yaw about (0, 0, -1) is +yaw counterclockwise on the screen:
  // the way the player faces stays up.
  holder->rotation = center->Euler().y;
}

}  // namespace holdout
