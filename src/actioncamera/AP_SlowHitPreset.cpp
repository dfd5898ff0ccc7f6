/*
 * Answers a bullet's reports: the first look presets the look target, the in-flight detection may
 * take the camera, and the hit restarts both clocks with a framing chosen from Detected and the
 * shared lock.
 */
#include "actioncamera/AP_SlowHitPreset.h"

#include "actioncamera/AS_ActionCamera.h"

namespace holdout {

void AP_SlowHitPreset::FirstDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) {
  QuietFirstLook(target, bullet, hiter);
}

void AP_SlowHitPreset::TargetDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) {
  TakeCameraIfIdle(target, bullet, hiter, 1.0f);
}

void AP_SlowHitPreset::TargetHited(Object* target, Object* bullet, AS_BulletHiter* hiter) {
  AS_ActionCamera* cam = Cam();
  if (!cam) return;
  cam->ObjectTarget = target;
  // Decided by Detected, which the first look also sets, not by InAction.
  if (cam->Detected) {
    cam->Slowmotion(0.1f, 0.05f);
    cam->ActionBullet(1.0f);
    if (!locked) FocusPlacement(target, bullet, hiter);
  } else {
    ImpactPlacement(target, bullet);
    cam->ActionBullet(1.5f);
    cam->Slowmotion(0.01f, 0.05f);
  }
  // Sets HitTarget, which keeps OnBulletDestroy from cutting short the action started above.
  AS_ActionPreset::TargetHited(target, bullet, hiter);
}

}  // namespace holdout
