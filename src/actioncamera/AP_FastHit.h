#pragma once
// Preset without slow motion: the first look only presets the look target;
// the hit shows the target for one second from in front of it.
#include "actioncamera/AS_ActionPreset.h"

namespace holdout {

class AP_FastHit : public Component<AP_FastHit, AS_ActionPreset> {
 public:
  /// Presets the look target unless an action is showing.
  void FirstDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) override;
  /// Shows the target from the focus placement for a 1 s action at normal speed.
  void TargetHited(Object* target, Object* bullet, AS_BulletHiter* hiter) override;
};

}  // namespace holdout
