#pragma once
// Holds the player's rifles, keeps exactly one active and forwards the
// game's commands to it. Every command but SwitchGun does nothing while no
// rifle is current.
#include <vector>

#include "platform/engine.h"

namespace holdout {

class Gun;

class GunHandle : public Component<GunHandle> {
 public:
  std::vector<Ref<Gun>> Guns;
  int GunIndex = 0;
  Ref<Gun> CurrentGun;

  void SwitchGun(int index);
  void SwitchGun();
  void Shoot();
  void Zoom();
  void Reload();
  void ZoomAdjust(int delta);
  void HoldBreath(int noiseMult);
  void Hide(Object*, bool) {}

  void OnBegin() override;
};

}  // namespace holdout
