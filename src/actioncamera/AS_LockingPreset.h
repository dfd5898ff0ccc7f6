#pragma once
// Base of the presets that take the camera on a detection: they share one
// `locked` flag per preset object (so every bullet using the preset shares
// it), and every new bullet clears it.
#include "actioncamera/AS_ActionPreset.h"

namespace holdout {

class AS_LockingPreset : public AS_ActionPreset {
 public:
  /// Clears the shared lock: a new shot decides the camera afresh.
  void Shoot(Object* bullet) override;
  /// Whether this preset has taken the camera for the current shot (shared by all its bullets).
  bool IsLocked() const { return locked; }

 protected:
  /// The in-flight detection that takes the camera: unless an action is
  /// showing, the focus placement on `target`, slow motion to 0.1 for
  /// `slowSeconds`, a 1 s action, and the lock; then the base reaction.
  void TakeCameraIfIdle(Object* target, Object* bullet, AS_BulletHiter* hiter, float slowSeconds);

  bool locked = false;
};

}  // namespace holdout
