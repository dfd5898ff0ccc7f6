/*
 * Lets physics move a bullet but finds its hits with rays cast along its facing. OnBegin takes the
 * ray lengths from the camera preset, tries a point-blank hit and, failing that, sends the long
 * detection ray; after that each frame casts the hit ray and the look-ahead ray and turns the
 * bullet along its velocity. objectHittedList keeps an object from being processed twice,
 * cameraLook limits the look-ahead to one find, and hited ends the ray work once the bullet is
 * spent.
 */
#include "weapons/AS_Bullet.h"

#include <algorithm>

#include "actioncamera/AS_ActionCamera.h"
#include "actioncamera/AS_ActionPreset.h"
#include "app/Manager.h"
#include "weapons/AS_BulletHiter.h"

namespace holdout {

namespace {
// The view the player sees the world through: the first active object
// tagged "MainCamera" whose camera is enabled.
Object* MainCamera() {
  for (Object* o : Engine().FindAllByTag("MainCamera"))
    if (eng::Camera* c = o->Get<eng::Camera>(); c && c->Enabled()) return o;
  return nullptr;
}
}  // namespace

bool AS_Bullet::Usable(const eng::RayHit& hit) const {
  Object* o = hit.object.Get();
  if (!hit.collider || !o) return false;
  // Anything sharing the bullet's tag is passed through, as the player is, so bullets with the
  // same tag do not hit each other.
  return !o->CompareTag(Manager::TAG_PLAYER) && o->Tag() != Owner().Tag();
}

bool AS_Bullet::hittedObjectCheck(Object* obj) const {
  return std::any_of(objectHittedList.begin(), objectHittedList.end(),
                     [obj](const Ref<Object>& r) { return r.Get() == obj; });
}

void AS_Bullet::OnBegin() {
  if (AS_ActionCamera* cam = Engine().FindFirst<AS_ActionCamera>()) {
    actionPreset = cam->GetPresets();
    if (AS_ActionPreset* preset = actionPreset.Get()) {
      preset->Initialize();
      preset->Shoot(&Owner());
      BulletRaylength = preset->BulletRaylength;
      RunningRaylength = preset->RunningRaylength;
      FirstRaylength = preset->FirstRaylength;
    }
  }
  // A target within the first short ray is dealt with at once and needs no detection; the true
  // flag keeps TargetHited from being reported for it.
  if (!RayShoot(true)) FirstDetectTarget();
  pointShoot = Owner().Position();
  if (eng::RigidBody* body = Owner().Get<eng::RigidBody>()) body->AddForce(Owner().Forward() * ForceShoot);
  Engine().Destroy(&Owner(), static_cast<float>(LifeTime));
  // Hidden at the muzzle; OnFrame shows it once it is more than 5 units from the active view.
  if (eng::MeshRenderer* r = Owner().Get<eng::MeshRenderer>()) r->visible = false;
}

bool AS_Bullet::RayShoot(bool first) {
  bool result = false;
  const Vec3 forward = Owner().Forward();
  const Vec3 position = Owner().Position();
  // A frame can carry the bullet farther than the ray reaches (a long frame,
  // or several physics steps in one): start at the end of the previous ray
  // once the bullet has flown past it, so the rays leave no gap on the path.
  Vec3 from = position;
  if (rayReach && glm::dot(position - *rayReach, forward) > 0) from = *rayReach;
  // In slow motion the reach shrinks with the time scale, down to 0.5. At normal speed with a
  // reach of 20, a bullet that flew 35 units since the last ray starts 15 units back, and the
  // length is 15 + 20 = 35.
  const float length = glm::distance(from, position) + std::max(BulletRaylength * TimeScale(), 0.5f);
  rayReach = from + forward * length;
  std::vector<eng::RayHit> hits = Physics().RayCastAll(from, forward, length, Mask());
  for (const eng::RayHit& hit : hits) {
    if (!Usable(hit)) continue;
    TargetLocked = false;
    targetLookat = nullptr;
    Object* obj = hit.object.Get();
    // Successive rays overlap, so the same object can come up frame after frame; it is processed
    // once.
    if (hittedObjectCheck(obj)) continue;
    addHitedObject(obj);
    Owner().SetPosition(hit.point);
    if (eng::RigidBody* body = hit.body.Get())
      body->AddForceAtPosition(forward * static_cast<float>(HitForce), hit.point);
    Object* effect = nullptr;
    if (AS_BulletHiter* zone = obj->Get<AS_BulletHiter>()) {
      zone->PositionFocusOffset = hit.point - obj->Position();
      if (Object* particle = zone->ParticleHit.Get()) effect = Engine().Spawn(*particle, hit.point, obj->Rotation());
      if (first) cameraLook = true;
      else if (AS_ActionPreset* preset = actionPreset.Get()) preset->TargetHited(obj, &Owner(), zone);
      zone->OnHit(hit, *this);
      runningLength = glm::distance(pointShoot, Owner().Position());
    } else if (Object* particle = ParticleHit.Get()) {
      effect = Engine().Spawn(*particle, hit.point, obj->Rotation());
      Engine().Destroy(effect, 2.0f);
    }
    const bool terrain = obj->Get<eng::Terrain>() != nullptr;
    if (effect) {
      // The effect faces out of the ground on terrain, and along the flight on other objects.
      effect->SetForward(terrain ? hit.normal : forward);
      Engine().Destroy(effect, 2.0f);
    }
    if (DestroyWhenHit) hited = true;
    else if (hitcount >= HitCountMax) hited = true;
    else if (terrain) hited = true;
    result = true;
  }
  // Checked after the loop, so the remaining hits on the ray are processed even when the first one
  // spends the bullet.
  if (hited) {
    if (AS_ActionPreset* preset = actionPreset.Get()) preset->OnBulletDestroy();
    Engine().Destroy(&Owner());
  }
  return result;
}

void AS_Bullet::FirstDetectTarget() {
  targetcount = 0;
  std::vector<eng::RayHit> hits = Physics().RayCastAll(Owner().Position(), Owner().Forward(), FirstRaylength, Mask());
  const eng::RayHit* nearest = nullptr;
  for (const eng::RayHit& hit : hits) {
    if (!Usable(hit)) continue;
    Object* obj = hit.object.Get();
    AS_BulletHiter* zone = obj->Get<AS_BulletHiter>();
    if (!zone) continue;
    ++targetcount;
    zone->PositionFocusOffset = hit.point - obj->Position();
    if (!nearest || hit.distance < nearest->distance) nearest = &hit;
  }
  if (!nearest) return;
  // One look is one detection for the preset, about the zone the bullet
  // reaches first: a second report would undo the camera the first one took.
  Object* obj = nearest->object.Get();
  AS_BulletHiter* zone = obj->Get<AS_BulletHiter>();
  targetLookat = obj;
  targetLookatOffset = zone->PositionFocusOffset;
  if (AS_ActionPreset* preset = actionPreset.Get()) preset->FirstDetected(obj, &Owner(), zone);
}

void AS_Bullet::RunningDetectTarget() {
  std::optional<eng::RayHit> hit = Physics().RayCast(Owner().Position(), Owner().Forward(), RunningRaylength, Mask());
  if (!hit || !Usable(*hit) || cameraLook) return;
  // Set before the zone test, so the first usable object ahead ends the look-ahead even when it
  // has no zone.
  cameraLook = true;
  Object* obj = hit->object.Get();
  AS_BulletHiter* zone = obj->Get<AS_BulletHiter>();
  if (!zone) return;
  Vec3 offset = hit->point - obj->Position();
  zone->PositionFocusOffset = offset;
  targetLookat = obj;
  targetLookatOffset = offset;
  if (AS_ActionPreset* preset = actionPreset.Get()) preset->TargetDetected(obj, &Owner(), zone);
}

void AS_Bullet::OnFrame() {
  if (!hited) {
    RayShoot(false);
    RunningDetectTarget();
    if (eng::RigidBody* body = Owner().Get<eng::RigidBody>()) {
      Vec3 v = eng::SafeNormalize(body->Velocity());
      // The rays follow the facing, so it has to track a path that bends; a body at rest keeps its
      // last facing.
      if (v != Vec3(0)) Owner().SetForward(v);
    }
  }
  AS_ActionPreset* preset = actionPreset.Get();
  // Both counts start at 0, so without a zone on the long ray the camera stops following on the
  // first frame.
  if (preset && hitcount >= targetcount)
    if (AS_ActionCamera* cam = preset->ActionCam.Get()) cam->ObjectFollowing = nullptr;
  // Looked up every frame: the view the player sees through changes while
  // the bullet camera holds the other cameras off and gives them back.
  if (Object* main = MainCamera())
    if (glm::distance(main->Position(), Owner().Position()) > 5.0f)
      if (eng::MeshRenderer* r = Owner().Get<eng::MeshRenderer>()) r->visible = true;
}

void AS_Bullet::OnPhysicsStep() {
  Object* target = targetLookat.Get();
  eng::RigidBody* body = Owner().Get<eng::RigidBody>();
  if (!TargetLocked || !body || !target) return;
  // Homing turns the bullet to the focus point and redirects its velocity at unchanged speed.
  // TargetLocked has to be set from outside, as this class only clears it.
  Owner().LookAt(target->Position() + targetLookatOffset);
  body->SetVelocity(Owner().Forward() * glm::length(body->Velocity()));
}

}  // namespace holdout
