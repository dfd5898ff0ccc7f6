#pragma once
// Preset that cuts to the target when the bullet's look-ahead ray finds it,
// with a short dip into slow motion, and goes into deep slow motion at the hit.
#include "actioncamera/AS_ActionPreset.h"

namespace holdout {

class AP_HitSlowPreset : public Component<AP_HitSlowPreset, AS_ActionPreset> {
 public:
  /// Clears the shared lock: a new shot decides the camera afresh.
  void Shoot(Object* bullet) override;
  /// Presets the look target unless an action is showing.
  void FirstDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) override;
  /// Unless an action is showing: focus placement, 0.1 for 0.05 s, 1 s action; takes the camera.
  void TargetDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) override;
  /// Ends the action 1.2 s later with 0.01 for 0.034 s; moves the camera to the
  /// impact placement (no action showing) or, if this preset had not taken the
  /// camera, to the focus placement.
  void TargetHited(Object* target, Object* bullet, AS_BulletHiter* hiter) override;

  /// Whether this preset has taken the camera for the current shot (shared by all its bullets).
  bool IsLocked() const { return locked; }

 private:
  bool locked = false;
};

}  // namespace holdout
