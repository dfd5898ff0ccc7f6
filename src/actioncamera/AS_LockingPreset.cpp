/*
 * Takes the camera for a detection only while no action is showing, and notes that in locked until
 * the next Shoot.
 */
#include "actioncamera/AS_LockingPreset.h"

#include "actioncamera/AS_ActionCamera.h"

namespace holdout {

void AS_LockingPreset::TakeCameraIfIdle(Object* target, Object* bullet, AS_BulletHiter* hiter, float slowSeconds) {
  AS_ActionCamera* cam = Cam();
  if (!cam) return;
  if (!cam->InAction) {
    cam->ObjectTarget = target;
    FocusPlacement(target, bullet, hiter);
    cam->Slowmotion(0.1f, slowSeconds);
    cam->ActionBullet(1.0f);
    locked = true;
  }
  // Runs even when the camera was busy, so the detection is still recorded.
  AS_ActionPreset::TargetDetected(target, bullet, hiter);
}

void AS_LockingPreset::Shoot(Object* bullet) {
  if (!Cam()) return;
  locked = false;
  AS_ActionPreset::Shoot(bullet);
}

}  // namespace holdout
