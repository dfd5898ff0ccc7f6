/*
 * Follows one shot through three stages: first look, in-flight detection and hit. The first stage
 * records in `locked` whether it took the camera, and the later two use that to choose between
 * continuing the ride and cutting to a fixed placement.
 */
#include "actioncamera/AP_BulletFollowPreset.h"

#include "actioncamera/AS_ActionCamera.h"

namespace holdout {

void AP_BulletFollowPreset::FirstDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) {
  AS_ActionCamera* cam = Cam();
  if (!cam) return;
  // Forgets the previous shot's ride, so if an action is already showing or there is no bullet,
  // the later stages take their cut branches.
  locked = false;
  if (!cam->InAction && bullet) {
    // Start on the bullet with a sideways-up offset that the follow then shrinks.
    cam->ObjectTarget = bullet;
    cam->ObjectFollowing = bullet;
    cam->PositionOffset = (bullet->Right() + bullet->Up()) * 2.0f;
    cam->Owner().LookAt(bullet->Position());
    cam->Owner().SetPosition(bullet->Position());
    cam->ActionBullet(1.0f);
    cam->Slowmotion(0.3f, 0.5f);
    cam->FollowingReduceMult = 30.0f;
    cam->FollowingMult = 20.0f;
    locked = true;
  }
  AS_ActionPreset::FirstDetected(target, bullet, hiter);
}

void AP_BulletFollowPreset::TargetDetected(Object* target, Object* bullet, AS_BulletHiter* hiter) {
  AS_ActionCamera* cam = Cam();
  if (!cam) return;
  cam->ObjectTarget = target;
  // Both are needed: `locked` says the ride began, while ObjectFollowing shows there is still
  // something to follow.
  if (locked && cam->ObjectFollowing) {
    cam->FollowingReduceMult = 80.0f;
    cam->FollowingMult = 100.0f;
    cam->Slowmotion(0.3f, 0.2f);
  } else {
    FocusPlacement(target, bullet, hiter);
    cam->Slowmotion(0.1f, 0.05f);
  }
  cam->ActionBullet(2.0f);
  AS_ActionPreset::TargetDetected(target, bullet, hiter);
}

void AP_BulletFollowPreset::TargetHited(Object* target, Object* bullet, AS_BulletHiter* hiter) {
  AS_ActionCamera* cam = Cam();
  if (!cam) return;
  cam->ObjectTarget = target;
  if (locked && cam->ObjectFollowing) {
    cam->ActionBullet(0.2f);
    cam->Slowmotion(0.1f, 0.2f);
  } else {
    ImpactPlacement(target, bullet);
    cam->ActionBullet(1.2f);
    cam->Slowmotion(0.01f, 0.034f);
  }
  // After this, a further hit before the next first look takes the impact branch even if `locked`
  // is still true.
  cam->ObjectFollowing = nullptr;
  AS_ActionPreset::TargetHited(target, bullet, hiter);
}

}  // namespace holdout
