// The bullet camera with its own camera and listener, off until a shot takes over.
#include "actioncamera/AP_BulletFollowPreset.h"
#include "actioncamera/AP_FastHit.h"
#include "actioncamera/AP_HitSlowPreset.h"
#include "actioncamera/AP_SlowHitPreset.h"
#include "actioncamera/AS_ActionCamera.h"
#include "content/prefabs/Prefabs.h"
#include "platform/audio.h"
#include "platform/render.h"

namespace content {

using namespace holdout;

Object* BuildActionCamera(eng::World& world) {
  Object* cameraObject = world.CreateObject("AS_ActionCamera");
  cameraObject->SetPosition(Vec3(0, 2, 0));
  eng::Camera* cam = cameraObject->Add<eng::Camera>();
  cam->fieldOfView = 50;
  cam->nearClip = 0.1f;
  cam->farClip = 600;
  cam->depth = 2;
  cam->cullingMask = ~(1u << kLayerRifle);
  cam->SetEnabled(false);
  cameraObject->Add<eng::AudioListener>()->SetEnabled(false);
  AS_ActionCamera* action = cameraObject->Add<AS_ActionCamera>();
  action->PositionFollowOffset = Vec3(0, 0.15f, 0);

  action->pnHUD = world.FindByName("HUD");  // the game canvas sets it when the scene has none yet
  Object* presets = world.CreateObject("ActionPresets");
  action->ActionPresets = {
      world.CreateObject("BulletFollow", presets)->Add<AP_BulletFollowPreset>(),
      world.CreateObject("FastHit", presets)->Add<AP_FastHit>(),
      world.CreateObject("HitSlow", presets)->Add<AP_HitSlowPreset>(),
      world.CreateObject("SlowHit", presets)->Add<AP_SlowHitPreset>(),
  };
  return cameraObject;
}

}  // namespace content
