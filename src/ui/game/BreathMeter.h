#pragma once
// The breath meter: a bar that shows while the player holds their breath,
// its fill the breath left, so the player sees how long the steady aim lasts.
#include "platform/ui.h"

namespace holdout {

class GunHandle;

class BreathMeter : public Component<BreathMeter> {
 public:
  /// The player's rifles, which keep the breath; empty: the meter never shows.
  Ref<GunHandle> gunHandle;
  /// The bar (a child of this object), shown while the breath is held.
  Ref<Object> meter;
  /// The bar's fill, inside the bar: its right anchor is the breath left.
  Ref<UiRect> fill;

  /// Hides the bar. Engine only.
  void OnBegin() override;
  /// Shows the bar while the breath is held and sizes its fill. Engine only.
  void OnFrame() override;
};

}  // namespace holdout
