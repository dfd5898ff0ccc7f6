#pragma once
// A fired bullet: a physics body pushed forward once, which finds what it
// hits by casting rays ahead of itself rather than by collisions. A short hit
// ray each frame processes everything along it; a long detection ray at the
// start and a medium look-ahead ray in flight tell the bullet camera's preset
// what lies on the line of fire.
#include <optional>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace holdout {

class AS_ActionPreset;
class AS_BulletHiter;

class AS_Bullet : public Component<AS_Bullet> {
 public:
  Ref<Object> ParticleHit;
  float ForceShoot = 1500.0f;
  int LifeTime = 3;
  int HitForce = 3000;
  int HitCountMax = 10;
  bool IgnoreLocalPlayer = true;  ///< not consulted: "Player" colliders are always skipped
  bool DestroyWhenHit = true;
  float BulletRaylength = 20.0f;
  float RunningRaylength = 40.0f;
  float FirstRaylength = 2000.0f;
  bool TargetLocked = false;
  std::vector<Ref<Object>> objectHittedList;
  Ref<Object> targetLookat;
  Vec3 targetLookatOffset{0};
  bool hited = false;
  bool cameraLook = false;
  int hitcount = 0;
  int targetcount = 0;
  Ref<AS_ActionPreset> actionPreset;
  float runningLength = 0;
  Vec3 pointShoot{0};
  /// Layer mask of every ray: all layers but 2, 4, 9, 26, 27 and 29.
  static constexpr int ignoreWalkThru = -738198037;

  /// Casts the hit ray and processes new hits; true if one was processed. The ray reaches
  /// max(BulletRaylength x time scale, 0.5) units ahead of the bullet and, when the bullet has
  /// flown past the end of the previous ray, starts at that end instead, so no part of the path
  /// is skipped at a low frame rate. Main thread.
  bool RayShoot(bool first);
  /// The long detection ray cast once at the start: counts the hit zones on it (targetcount),
  /// writes their focus offsets, and reports the nearest one to the preset, once. Main thread.
  void FirstDetectTarget();
  /// The look-ahead ray cast every frame until it has reported once.
  void RunningDetectTarget();
  void addHitedObject(Object* obj) { objectHittedList.push_back(obj); }
  bool hittedObjectCheck(Object* obj) const;
  void HitTarget(Object*) {}

  void OnBegin() override;
  void OnFrame() override;
  void OnPhysicsStep() override;

 private:
  bool Usable(const eng::RayHit& hit) const;
  std::optional<Vec3> rayReach;  // where the last hit ray ended; none before the first
  static uint32_t Mask() { return static_cast<uint32_t>(ignoreWalkThru); }
};

}  // namespace holdout
