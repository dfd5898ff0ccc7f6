#pragma once
// Holds the player's rifles and forwards the game's commands to the active one.
#include "platform/engine.h"

namespace holdout {

class GunHandle : public Component<GunHandle> {
 public:
  void Shoot() {}
  void Zoom() {}
  void ZoomAdjust(int) {}
};

}  // namespace holdout
