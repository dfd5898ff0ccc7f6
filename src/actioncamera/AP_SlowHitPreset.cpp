#include "actioncamera/AP_SlowHitPreset.h"

#include "actioncamera/AS_ActionCamera.h"

namespace holdout {

void AP_SlowHitPreset::FirstDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) {
  if (!Cam()) return;
  LookTargetIfIdle(target);
  AS_ActionPreset::FirstDetected(target, bullet, hiter);
}

void AP_SlowHitPreset::TargetDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) {
  AS_ActionCamera* cam = Cam();
  if (!cam) return;
  if (!cam->InAction) {
    cam->ObjectTarget = target;
    FocusPlacement(target, bullet, hiter);
    locked = true;
    cam->Slowmotion(0.1f, 1.0f);
    cam->ActionBullet(1.0f);
  }
  AS_ActionPreset::TargetDetected(target, bullet, hiter);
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
  AS_ActionPreset::TargetHited(target, bullet, hiter);
}

}  // namespace holdout
