#pragma once
// Holds the player's rifles, keeps exactly one active and forwards the
// game's commands to it. Every command but SwitchGun does nothing while no
// rifle is current.
//
// It also keeps the player's breath: a held breath steadies the scoped aim
// for at most breathHoldTime seconds of game time, then the sway comes back
// until the hold is let go; breath refills over breathRecoverTime.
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
  /// 0 holds the breath (steadies the aim while breath is left), 1 lets it go. Main thread.
  void HoldBreath(int noiseMult);
  void Hide(Object*, bool) {}

  /// Seconds of game time a full breath can be held.
  float breathHoldTime = 6.0f;
  /// Seconds of game time an empty breath takes to refill.
  float breathRecoverTime = 4.0f;
  /// Breath left, 0 (none) to 1 (full).
  float BreathLeft() const { return breathLeft; }
  /// True while the breath is held and steadies the aim (asked for and not run out).
  bool BreathHeld() const { return holdAsked && !outOfBreath; }

  void OnBegin() override;
  /// Drains the held breath, lets it go when it runs out, refills it otherwise. Engine only.
  void OnFrame() override;

 private:
  void SteadyAim(bool steady);

  float breathLeft = 1.0f;
  bool holdAsked = false;
  bool outOfBreath = false;  // ran out during this hold; cleared when the hold is let go
};

}  // namespace holdout
