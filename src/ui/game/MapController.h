#pragma once
// The radar: a map that turns with the player's heading (the way the player
// faces is always up) and a pool of dots, one for each zombie the spawner
// announces. Dots are children of mapHolder; a dot made from the template
// must carry an EnemyDotController, a UiRect anchored at the map's centre
// and a UiImage.
#include <deque>

#include "platform/ui.h"

namespace holdout {

class EnemyDotController;

class MapController : public Component<MapController> {
 public:
  /// Dots made up front.
  static constexpr int kPoolSize = 100;
  /// Radar radius in map (canvas) units.
  static constexpr float kMapRadius = 87.0f;

  Ref<Object> player;
  Ref<UiRect> mapHolder;
  float enemyDistanceRange = 87.0f;  ///< radar range, world units
  Ref<Object> enemyDotTemplate;
  float pulseRange = 15.0f;  ///< world units within which a dot pulses (the threat warning's range)

  /// Subscribes OnEnemySpawn to the spawner's notification. Engine only.
  void OnEnabled() override;
  void OnDisabled() override;
  /// Makes the pool of dots. Engine only.
  void OnBegin() override;
  /// Turns the map with the player's heading. Engine only.
  void OnAfterFrame() override;

  /// Gives the new zombie a dot: an idle one, or a new one when none is idle.
  void OnEnemySpawn(Object* enemy);
  /// Takes a dot back, inactive; nothing when it is null or already idle.
  void Recycle(EnemyDotController* enemyController);

  /// Idle dots (tests).
  size_t IdleDots() const { return dotQueue.size(); }

 private:
  EnemyDotController* MakeDot();
  std::deque<Ref<EnemyDotController>> dotQueue;
};

}  // namespace holdout
