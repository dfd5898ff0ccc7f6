#pragma once
// One sniper rifle in the player's view: fires copies of the bullet template,
// keeps the ammunition, runs the bolt, cool-down and reload cycle on named
// poses, zooms the view camera through its scope, hands the aim controller
// its sensitivity and sway, kicks the view and sways the held rifle.
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace holdout {

class FPSController;

class Gun : public Component<Gun> {
 public:
  bool Active = true;
  Ref<Object> Bullets;
  float LifeTimeBullet = 5.0f;
  std::vector<eng::ClipRef> ShellSounds;
  Ref<Object> NormalCamera;
  float FireRate = 0.2f;
  float KickPower = 10.0f;
  std::vector<float> ZoomFOVLists;
  int IndexZoom = 0;
  float CooldownTime = 0.8f;
  float BoltTime = 0.35f;
  std::shared_ptr<const eng::Picture> CrosshairImg;
  std::shared_ptr<const eng::Picture> CrosshairZoom;
  bool HideGunWhileZooming = true;
  eng::ClipRef SoundGunFire;
  eng::ClipRef SoundBoltEnd;
  eng::ClipRef SoundBoltStart;
  eng::ClipRef SoundReloadStart;
  eng::ClipRef SoundReloadEnd;
  float MouseSensitive = 10.0f;
  bool Zooming = false;
  bool SemiAuto = false;
  bool InfinityAmmo = true;
  int BulletNum = 1;
  int Clip = 30;
  int ClipSize = 30;
  int AmmoIn = 1;
  int AmmoPack = 90;
  int AmmoPackMax = 90;
  float MouseSensitiveZoom = 0.3f;
  bool boltout = false;
  float timefire = 0;
  /// Shots this rifle has fired (the run's summary reports them).
  int shotsFired = 0;
  int gunState = 0;
  Ref<eng::AudioSource> audiosource;
  float fovTemp = 60;
  float cooldowntime = 0;
  Quat rotationTemp{1, 0, 0, 0};
  Vec3 positionTemp{0};
  float zoom = 30.0f;
  std::string IdlePose = "Idle";
  std::string ShootPose = "Shoot";
  std::string ReloadPose = "Reload";
  std::string BoltPose = "Bolt";
  Ref<FPSController> FPSmotor;

  /// Makes this rifle the one in use, or puts it away.
  void SetActive(bool active);
  /// Fires one shot if the rifle is ready.
  void Shoot();
  /// Requests a reload when ready (state 0).
  void Reload();
  void Zoom() { Zooming = !Zooming; }
  /// Active rifle only: zoomLevel 0 gives 30 degrees, 1 gives 5 degrees.
  void SetZoom(float zoomLevel);
  /// Active rifle only: steps IndexZoom within ZoomFOVLists.
  void ZoomDelta(int plus);
  void PlayRandomShellSound();

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;
  void OnPhysicsStep() override;

 private:
  eng::Camera* ViewCamera() const;
  void PlayOnce(const eng::ClipRef& clip);
};

}  // namespace holdout
