/*
 * Saves its strongest slow-down for the hit. The in-flight detection may take the camera earlier,
 * and the hit then uses InAction and `locked` to decide whether to move it.
 */
#include "actioncamera/AP_HitSlowPreset.h"

#include "actioncamera/AS_ActionCamera.h"

namespace holdout {

void AP_HitSlowPreset::FirstDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) {
  QuietFirstLook(target, bullet, hiter);
}

void AP_HitSlowPreset::TargetDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) {
  TakeCameraIfIdle(target, bullet, hiter, 0.05f);
}

void AP_HitSlowPreset::TargetHited(Object* target, Object* bullet, AS_BulletHiter* hiter) {
  AS_ActionCamera* cam = Cam();
  if (!cam) return;
  cam->ObjectTarget = target;
  // With an action showing and `locked` set, the camera keeps its place; only the look target,
  // action time and slow motion are renewed.
  if (cam->InAction) {
    // Another shot's action is showing: only move if this preset never took the camera.
    if (!locked) FocusPlacement(target, bullet, hiter);
  } else {
    ImpactPlacement(target, bullet);
  }
  cam->ActionBullet(1.2f);
  cam->Slowmotion(0.01f, 0.034f);
  AS_ActionPreset::TargetHited(target, bullet, hiter);
}

}  // namespace holdout
