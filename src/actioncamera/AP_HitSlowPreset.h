#pragma once
// Preset that cuts to the target when the bullet's look-ahead ray finds it,
// with a short dip into slow motion, and goes into deep slow motion at the hit.
#include "actioncamera/AS_LockingPreset.h"

namespace holdout {

class AP_HitSlowPreset : public Component<AP_HitSlowPreset, AS_LockingPreset> {
 public:
  /// Presets the look target unless an action is showing.
  void FirstDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) override;
  /// Unless an action is showing: focus placement, 0.1 for 0.05 s, 1 s action; takes the camera.
  void TargetDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) override;
  /// Ends the action 1.2 s later with 0.01 for 0.034 s; moves the camera to the
  /// impact placement (no action showing) or, if this preset had not taken the
  /// camera, to the focus placement.
  void TargetHited(Object* target, Object* bullet, AS_BulletHiter* hiter) override;
};

}  // namespace holdout
