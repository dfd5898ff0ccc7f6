#pragma once
// Preset like AP_HitSlowPreset with a full second of slow motion on the
// in-flight detection; its reaction to the hit depends on whether a target
// was detected during the current action.
#include "actioncamera/AS_LockingPreset.h"

namespace holdout {

class AP_SlowHitPreset : public Component<AP_SlowHitPreset, AS_LockingPreset> {
 public:
  /// Presets the look target unless an action is showing.
  void FirstDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) override;
  /// Unless an action is showing: focus placement, 0.1 for 1 s, 1 s action; takes the camera.
  void TargetDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) override;
  /// After a detection: 0.1 for 0.05 s, 1 s action, focus placement if this
  /// preset had not taken the camera. Otherwise: impact placement, 1.5 s
  /// action, 0.01 for 0.05 s.
  void TargetHited(Object* target, Object* bullet, AS_BulletHiter* hiter) override;
};

}  // namespace holdout
