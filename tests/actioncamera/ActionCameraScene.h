#pragma once
// A small game scene for the bullet-time camera: a first-person camera with
// a listener (on), a rifle view camera without one (off), the action camera
// with its own camera and listener (both off), a HUD panel, the four presets
// in the camera's list, one zombie with a head zone facing the player, and
// a bullet flying at it.
#include <gtest/gtest.h>

#include "actioncamera/AP_BulletFollowPreset.h"
#include "actioncamera/AP_FastHit.h"
#include "actioncamera/AP_HitSlowPreset.h"
#include "actioncamera/AP_SlowHitPreset.h"
#include "actioncamera/AS_ActionCamera.h"
#include "support/GameFixture.h"
#include "weapons/AS_BulletHiter.h"

namespace actioncamera_tests {

using holdout::AS_ActionCamera;
using holdout::AS_ActionPreset;
using holdout::AS_BulletHiter;
using eng::Object;
using eng::Vec3;

class ActionCameraScene : public testing_support::GameFixture {
 protected:
  ActionCameraScene() {
    world.BuildNow([&] {
      Object* fp = world.CreateObject("FirstPersonCamera");
      fpCamera = fp->Add<eng::Camera>();
      fpListener = fp->Add<eng::AudioListener>();

      camObject = world.CreateObject("AS_ActionCamera");
      camObject->SetPosition(kCameraStart);
      cam = camObject->Add<AS_ActionCamera>();
      ownCamera = camObject->Add<eng::Camera>();
      ownListener = camObject->Add<eng::AudioListener>();
      ownCamera->SetEnabled(false);
      ownListener->SetEnabled(false);

      gunCamera = world.CreateObject("GunCamera")->Add<eng::Camera>();
      gunCamera->SetEnabled(false);

      hud = world.CreateObject("HUD");
      cam->pnHUD = hud;

      bulletFollow = world.CreateObject("BulletFollow")->Add<holdout::AP_BulletFollowPreset>();
      fastHit = world.CreateObject("FastHit")->Add<holdout::AP_FastHit>();
      hitSlow = world.CreateObject("HitSlow")->Add<holdout::AP_HitSlowPreset>();
      slowHit = world.CreateObject("SlowHit")->Add<holdout::AP_SlowHitPreset>();
      cam->ActionPresets = {bulletFollow, fastHit, hitSlow, slowHit};

      zombie = world.CreateObject("Zombie");
      zombie->SetPose(Vec3(0, 0, 50), eng::LookRotation(Vec3(0, 0, -1)));
      target = world.CreateObject("Head", zombie);
      target->SetLocalPosition(Vec3(0, 1.6f, 0));
      zone = target->Add<AS_BulletHiter>();
      zone->RootObject = zombie;
      zone->PositionFocusOffset = kFocusOffset;

      bullet = world.CreateObject("Bullet");
      bullet->SetPose(Vec3(0, 1.5f, 30), eng::Identity());
    });
  }

  /// The camera states a test compares: every camera, then every listener.
  std::vector<bool> Switches() const {
    return {fpCamera->Enabled(), gunCamera->Enabled(), ownCamera->Enabled(), fpListener->Enabled(),
            ownListener->Enabled()};
  }

  static constexpr Vec3 kCameraStart{3, 2, 0};
  static constexpr Vec3 kFocusOffset{0.2f, 0.1f, 0};

  eng::Camera* fpCamera = nullptr;
  eng::AudioListener* fpListener = nullptr;
  eng::Camera* gunCamera = nullptr;
  Object* camObject = nullptr;
  AS_ActionCamera* cam = nullptr;
  eng::Camera* ownCamera = nullptr;
  eng::AudioListener* ownListener = nullptr;
  Object* hud = nullptr;
  holdout::AP_BulletFollowPreset* bulletFollow = nullptr;
  holdout::AP_FastHit* fastHit = nullptr;
  holdout::AP_HitSlowPreset* hitSlow = nullptr;
  holdout::AP_SlowHitPreset* slowHit = nullptr;
  Object* zombie = nullptr;
  Object* target = nullptr;
  AS_BulletHiter* zone = nullptr;
  Object* bullet = nullptr;
};

}  // namespace actioncamera_tests
