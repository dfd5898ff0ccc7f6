/*
 * Leaves the camera alone at the first look, then at the hit aims it at the target and opens a
 * short action.
 */
#include "actioncamera/AP_FastHit.h"

#include "actioncamera/AS_ActionCamera.h"

namespace holdout {

void AP_FastHit::FirstDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) {
  QuietFirstLook(target, bullet, hiter);
}

// Does not check InAction, so it repositions the camera even during another action.
void AP_FastHit::TargetHited(Object* target, Object* bullet, AS_BulletHiter* hiter) {
  AS_ActionCamera* cam = Cam();
  if (!cam) return;
  cam->ObjectTarget = target;
  FocusPlacementOnTarget(target, hiter);
  cam->ActionBullet(1.0f);
  AS_ActionPreset::TargetHited(target, bullet, hiter);
}

}  // namespace holdout
