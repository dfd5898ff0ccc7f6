#pragma once
// One dot of the radar: follows one zombie, shows it on the map while it is
// within range (height difference included), placed by its offset from the
// player on the ground plane, and goes back to the map's pool when the
// zombie dies. Within pulseRange of the player the dot pulses, in time with
// the heartbeat of the threat warning.
#include "platform/ui.h"

namespace holdout {

class MapController;

class EnemyDotController : public Component<EnemyDotController> {
 public:
  /// World units within which the dot pulses; 0: never. The map sets it.
  float pulseRange = 0;

  /// Sets the dot up for `map`: range `realRange` world units shown as
  /// `canvasRange` map units around `player`; hides the dot. Main thread.
  void Init(MapController* map, Object* player, float realRange, float canvasRange);
  /// Tracks `enemy` from now on (hidden until it comes within range) and goes
  /// back to the pool when its StatusZombie reports it dead. Main thread.
  void Follow(Object* enemy);
  /// Places the dot on the map when its zombie is within range. Engine only.
  void OnAfterFrame() override;

  /// The zombie followed (tests); null once destroyed.
  Object* Enemy() const { return enemy.Get(); }
  /// Map units per world unit.
  float ScaleFactor() const { return scaleFactor; }
  /// True while the dot's picture shows.
  bool Showing() const;

 private:
  Ref<MapController> map;
  Ref<Object> enemy;
  Ref<Object> player;
  float sqrRealRange = 0;
  float scaleFactor = 1;
  Ref<UiRect> rectTransform;
  Ref<UiImage> dotImage;
  float pulsePhase = 0;  // turns of the pulse, [0, 1)
};

}  // namespace holdout
