#pragma once
// Preset that rides along with the bullet: when the first look along the
// path finds a target, the camera trails the bullet in slow motion (0.3)
// and then cuts to the target; without a ride-along it cuts to the target
// on the in-flight detection and to the impact on the hit.
#include "actioncamera/AS_LockingPreset.h"

namespace holdout {

class AP_BulletFollowPreset : public Component<AP_BulletFollowPreset, AS_LockingPreset> {
 public:
  /// Starts the ride-along (1 s action, 0.3 for 0.5 s) unless an action is showing.
  void FirstDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) override;
  /// Riding along: tightens the follow and aims at the target (2 s action);
  /// otherwise cuts to the focus placement with a dip to 0.1 (2 s action).
  void TargetDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) override;
  /// Riding along: ends the action 0.2 s later at 0.1; otherwise cuts to the
  /// impact placement (1.2 s, 0.01 for 0.034 s). Stops following either way.
  void TargetHited(Object* target, Object* bullet, AS_BulletHiter* hiter) override;
};

}  // namespace holdout
