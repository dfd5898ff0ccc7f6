#pragma once
// A camera preset: decides how the action camera frames one shot. A bullet
// takes a preset from the action camera when it starts and reports five
// moments of its flight to it (Shoot, FirstDetected, TargetDetected,
// TargetHited, OnBulletDestroy); the preset answers by setting the camera's
// fields and calling its ActionBullet and Slowmotion. One preset object
// serves every bullet that uses it.
//
// This base records what was detected and hit and releases the slow motion
// when a bullet goes without a reported hit; the AP_ presets add framing.
// Every hook does nothing while no action camera was found.
#include "platform/engine.h"
#include "platform/physics.h"

namespace holdout {

class AS_ActionCamera;
class AS_BulletHiter;

class AS_ActionPreset : public Component<AS_ActionPreset> {
 public:
  /// The camera this preset drives; found by Initialize.
  Ref<AS_ActionCamera> ActionCam;
  /// Length in world units of the bullet's hit ray (the bullet copies it at its start).
  float BulletRaylength = 20.0f;
  /// Length in world units of the bullet's look-ahead ray in flight (copied by the bullet).
  float RunningRaylength = 40.0f;
  /// Length in world units of the bullet's first look along its path (copied by the bullet).
  float FirstRaylength = 2000.0f;

  /// Finds the first action camera in the scene (none if there is none).
  /// Called by the bullet right after taking the preset, and at start.
  virtual void Initialize();
  /// A bullet using this preset starts (after Initialize).
  virtual void Shoot(Object* bullet);
  /// The bullet's first long look along its path found the hit zone `hiter` on `target`.
  virtual void FirstDetected(Object* target, Object* bullet, AS_BulletHiter* hiter);
  /// The bullet's look-ahead ray found the hit zone `hiter` on `target` in flight.
  virtual void TargetDetected(Object* target, Object* bullet, AS_BulletHiter* hiter);
  /// The bullet hit the hit zone `hiter` on `target`.
  virtual void TargetHited(Object* target, Object* bullet, AS_BulletHiter* hiter);
  /// The bullet is about to destroy itself on a hit (not when it expires unhit):
  /// without a reported hit the slow motion is released, and after a detection
  /// the action ends at once.
  virtual void OnBulletDestroy();
  /// The ground straight below `position`: the terrain hit, or an empty result
  /// whose point is `position` when nothing is below or the scene has no terrain.
  virtual eng::RayHit PositionOnTerrain(Vec3 position);
  /// Returns `position` unchanged.
  virtual Vec3 TerrainFloor(Vec3 position) { return position; }

  void OnBegin() override { Initialize(); }

 protected:
  /// The camera, or null; every hook starts with it.
  AS_ActionCamera* Cam() const;
  /// The quiet first look: presets the look target when no action is
  /// showing, then reacts as this base class does.
  void QuietFirstLook(Object* target, Object* bullet, AS_BulletHiter* hiter);
  /// Turns the camera towards the bullet, then moves it 5 units in front of
  /// the target plus the zone's focus offset.
  void FocusPlacement(Object* target, Object* bullet, AS_BulletHiter* hiter);
  /// As FocusPlacement, but turning towards the target.
  void FocusPlacementOnTarget(Object* target, AS_BulletHiter* hiter);
  /// Turns the camera towards the target, then moves it 5 units in front of
  /// the target from the bullet's position.
  void ImpactPlacement(Object* target, Object* bullet);
};

}  // namespace holdout
