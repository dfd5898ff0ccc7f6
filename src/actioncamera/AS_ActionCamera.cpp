#include "actioncamera/AS_ActionCamera.h"

#include <cmath>

#include "actioncamera/AS_ActionPreset.h"
#include "app/Manager.h"
#include "app/PlayerSettings.h"

namespace holdout {

namespace {
void SetListener(const Object& o, bool on) {
  if (eng::AudioListener* l = o.Get<eng::AudioListener>()) l->SetEnabled(on);
}
}  // namespace

void AS_ActionCamera::OnBegin() {
  const float step = PhysicsStep();
  // A scene started while paused would read a zero step and stop physics for good.
  if (std::isfinite(step) && step > 0) {
    initialFixedTimeStep = step;
  } else {
    initialFixedTimeStep = eng::Clock{}.physicsStep;
    Log::Warning("AS_ActionCamera: no usable physics step at start; using the default");
  }
}

AS_ActionPreset* AS_ActionCamera::GetPresets() {
  if (ActionPresets.empty()) return nullptr;
  const int count = static_cast<int>(ActionPresets.size());
  // Drawn on every call, even when PresetIndex overrides it, so the random
  // sequence does not depend on the setting.
  int index = Rng().Range(0, count);
  if (PresetIndex >= 0 && PresetIndex < count) index = PresetIndex;
  AS_ActionPreset* preset = ActionPresets[index].Get();
  if (!preset) {
    Log::Warning("AS_ActionCamera: preset " + std::to_string(index) + " is gone");
    return nullptr;
  }
  Log::Info(preset->Owner().Name());
  return preset;
}

// With the player's bullet camera off, the presets still shape every shot
// (their ray lengths, detections and hits), so a game plays out the same; only
// the hand-off of the view and the slow motion are left out.
void AS_ActionCamera::ActionBullet(float actionduration) {
  if (!PlayerSettings::BulletCamera()) return;
  TimeDuration = actionduration;
  setTarget();
}

void AS_ActionCamera::Slowmotion(float timescale, float slowduration) {
  if (!PlayerSettings::BulletCamera()) return;
  SlowTimeDuration = slowduration;
  timeScaleTarget = timescale;
  slowtimeTemp = GameTime();
}

void AS_ActionCamera::setTarget() {
  timeTemp = GameTime();
  InAction = true;
  CameraActive();
  if (eng::Camera* own = Owner().Get<eng::Camera>()) own->SetEnabled(true);
  SetListener(Owner(), true);
  if (Object* hud = pnHUD.Get()) hud->SetActive(false);
}

void AS_ActionCamera::CameraActive() {
  if (cameraTemp) return;
  std::vector<eng::Camera*> found = Engine().FindAll<eng::Camera>();
  cams.assign(found.begin(), found.end());
  cameraEnabledTemp.assign(found.size(), false);
  audiolistenerEnabledTemp.assign(found.size(), false);
  for (size_t i = 0; i < found.size(); ++i) {
    eng::Camera* cam = found[i];
    cameraEnabledTemp[i] = cam->Enabled();
    if (eng::AudioListener* l = cam->Owner().Get<eng::AudioListener>()) audiolistenerEnabledTemp[i] = l->Enabled();
    cam->SetEnabled(false);
    SetListener(cam->Owner(), false);
  }
  cameraTemp = true;
}

void AS_ActionCamera::CameraRestore() {
  cameraTemp = false;
  std::vector<eng::Camera*> fresh = Engine().FindAll<eng::Camera>();
  // Cameras are matched by position, so any change in their number makes
  // the captured states meaningless.
  if (cams.empty() || fresh.empty() || fresh.size() != cameraEnabledTemp.size()) return;
  for (size_t i = 0; i < fresh.size(); ++i) {
    fresh[i]->SetEnabled(cameraEnabledTemp[i]);
    SetListener(fresh[i]->Owner(), audiolistenerEnabledTemp[i]);
  }
}

void AS_ActionCamera::ClearTarget() {
  HitTarget = false;
  InAction = false;
  Detected = false;
  ObjectTarget = nullptr;
  ObjectFollowing = nullptr;
  ObjectTargetRoot = nullptr;
  CameraRestore();
  if (Object* hud = pnHUD.Get()) hud->SetActive(true);
}

bool AS_ActionCamera::GamePaused() {
  // Looked up without Manager::Instance(), which would create a manager in a
  // scene that has none.
  if (!manager) manager = Engine().FindFirst<Manager>();
  Manager* m = manager.Get();
  return m && m->isGamePaused;
}

void AS_ActionCamera::EaseTimeScale() {
  const float scale = TimeScale();
  // The factor is clamped: a long frame closes the whole gap instead of
  // overshooting the target, or being thrown away as out of range.
  const float next = eng::Lerp(scale, timeScaleTarget, DeltaTime() * TimeChangeSpeed);
  // Written as a range test so a non-finite step is skipped too.
  if (next >= 0 && next <= 100) SetTimeScale(next);
}

void AS_ActionCamera::OnFrame() {
  if (!GamePaused()) EaseTimeScale();
  SetPhysicsStep(initialFixedTimeStep * TimeScale());
  const double now = GameTime();
  if (InAction && now >= timeTemp + TimeDuration) ClearTarget();
  if (now >= slowtimeTemp + SlowTimeDuration) timeScaleTarget = 1.0f;
  if (cameraTemp) {
    // Other parts may switch their cameras back on during the action.
    eng::Camera* own = Owner().Get<eng::Camera>();
    for (const Ref<eng::Camera>& c : cams)
      if (eng::Camera* cam = c.Get(); cam && cam != own) cam->SetEnabled(false);
  }
}

void AS_ActionCamera::OnAfterFrame() {
  // Framings are worked out from a target's pose and axes, which can put the
  // view under the ground (a leg bone's axis points down; a ragdoll lies on
  // the ground). Lift it clear of the terrain before the frame is drawn.
  if (!InAction) return;
  if (!terrain) terrain = Engine().FindFirst<eng::Terrain>();
  const eng::Terrain* ground = terrain.Get();
  if (!ground) return;
  Vec3 p = Owner().Position();
  const float floor = ground->HeightAt(p.x, p.z) + kGroundClearance;
  if (p.y < floor) Owner().SetPosition(Vec3(p.x, floor, p.z));
}

void AS_ActionCamera::OnPhysicsStep() {
  if (!InAction) return;
  const float h = PhysicsStep();
  Object& self = Owner();
  if (Object* target = ObjectTarget.Get()) PositionLookAt = target->Position();
  if (Object* followed = ObjectFollowing.Get()) {
    const Vec3 goal = followed->Position() + PositionOffset + PositionFollowOffset;
    PositionOffset = eng::Lerp(PositionOffset, Vec3(0, 0.1f, 0), h * FollowingReduceMult);
    self.SetPosition(eng::Lerp(self.Position(), goal, h * FollowingMult));
  }
  const Vec3 look = eng::SafeNormalize(PositionLookAt - self.Position());
  // Looking at the point the camera stands on gives no direction: keep the rotation.
  if (look != Vec3(0)) self.SetRotation(eng::Slerp(self.Rotation(), eng::LookRotation(look, eng::kUp), h * 50.0f));
}

}  // namespace holdout
