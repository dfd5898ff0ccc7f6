/*
 * Turns a bullet's reports into state on the action camera: detections set Detected, a hit sets
 * HitTarget, and OnBulletDestroy reads both to decide whether slow motion and the action end
 * early. The placement helpers move the camera object at once, while the quiet first look only
 * presets what it turns towards.
 */
#include "actioncamera/AS_ActionPreset.h"

#include "actioncamera/AS_ActionCamera.h"
#include "weapons/AS_BulletHiter.h"

namespace holdout {

namespace {
// In front of the target: zombies face the player, so this lies between them.
Vec3 InFrontOf(const Object& target, Vec3 from) { return from + target.Forward() * 5.0f; }

// A null hiter clears the root, so no zone from an earlier report lingers.
void Record(AS_ActionCamera& cam, AS_BulletHiter* hiter) {
  cam.ObjectTargetRoot = hiter ? hiter->RootObject.Get() : nullptr;
}
}  // namespace

AS_ActionCamera* AS_ActionPreset::Cam() const { return ActionCam.Get(); }

void AS_ActionPreset::Initialize() { ActionCam = Engine().FindFirst<AS_ActionCamera>(); }

void AS_ActionPreset::Shoot(Object*) {}

void AS_ActionPreset::FirstDetected(Object*, Object*, AS_BulletHiter* hiter) {
  AS_ActionCamera* cam = Cam();
  if (!cam) return;
  cam->Detected = true;
  Record(*cam, hiter);
}

void AS_ActionPreset::TargetDetected(Object*, Object*, AS_BulletHiter* hiter) {
  AS_ActionCamera* cam = Cam();
  if (!cam) return;
  cam->Detected = true;
  Record(*cam, hiter);
}

void AS_ActionPreset::TargetHited(Object*, Object*, AS_BulletHiter* hiter) {
  AS_ActionCamera* cam = Cam();
  if (!cam) return;
  cam->HitTarget = true;
  Record(*cam, hiter);
}

void AS_ActionPreset::OnBulletDestroy() {
  AS_ActionCamera* cam = Cam();
  if (!cam) return;
  // After a hit, the slow motion runs out on the camera's own clock instead. The flags live on the
  // camera, so a hit reported for another bullet counts too.
  if (!cam->HitTarget) cam->timeScaleTarget = 1.0f;
  if (cam->Detected && !cam->HitTarget) cam->ClearTarget();
}

eng::RayHit AS_ActionPreset::PositionOnTerrain(Vec3 position) {
  eng::RayHit result{};
  result.point = position;
  if (!Engine().FindFirst<eng::Terrain>()) {
    Log::Info("No Terrain");
    return result;
  }
  if (std::optional<eng::RayHit> hit =
          Physics().RayCast(position, Vec3(0, -1, 0), eng::kMaxRayLength, eng::kDefaultRayMask))
    return *hit;
  return result;
}

void AS_ActionPreset::QuietFirstLook(Object* target, Object* bullet, AS_BulletHiter* hiter) {
  AS_ActionCamera* cam = Cam();
  if (!cam) return;
  if (!cam->InAction) cam->ObjectTarget = target;
  // The qualified call is needed: a virtual one would reach an override that itself calls this
  // helper, and recurse without end.
  AS_ActionPreset::FirstDetected(target, bullet, hiter);
}

void AS_ActionPreset::FocusPlacement(Object* target, Object* bullet, AS_BulletHiter* hiter) {
  AS_ActionCamera* cam = Cam();
  if (!cam || !target || !bullet || !hiter) return;
  cam->Owner().LookAt(bullet->Position());
  // A target at (0, 0, 10) facing (0, 0, -1) with focus offset (0, 1, 0) puts the camera at (0, 1,
  // 5).
  cam->Owner().SetPosition(InFrontOf(*target, target->Position() + hiter->PositionFocusOffset));
}

void AS_ActionPreset::FocusPlacementOnTarget(Object* target, AS_BulletHiter* hiter) {
  AS_ActionCamera* cam = Cam();
  if (!cam || !target || !hiter) return;
  cam->Owner().LookAt(target->Position());
  cam->Owner().SetPosition(InFrontOf(*target, target->Position() + hiter->PositionFocusOffset));
}

void AS_ActionPreset::ImpactPlacement(Object* target, Object* bullet) {
  AS_ActionCamera* cam = Cam();
  if (!cam || !target || !bullet) return;
  cam->Owner().LookAt(target->Position());
  // Needs no hiter, because the bullet's position replaces the target's position plus focus
  // offset.
  cam->Owner().SetPosition(InFrontOf(*target, bullet->Position()));
}

}  // namespace holdout
