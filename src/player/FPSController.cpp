#include "player/FPSController.h"

#include <algorithm>
#include <cmath>

#include "app/PlayerSettings.h"
#include "player/BodyRotation.h"
#include "player/LookModel.h"

namespace holdout {
namespace {
using look::Finite;
using look::kDragDegreesPerPixel;
}  // namespace

void FPSController::Aim(Vec2 d) { mouseDirection = Vec2(Finite(d.x, 0), Finite(d.y, 0)); }

void FPSController::CameraForceRotation(Vec3 axis) {
  if (eng::IsFinite(axis)) localCameraRotationOffset = axis;
}

void FPSController::HideGun(bool visible) {
  if (eng::Camera* cam = GunView.Get()) cam->SetEnabled(visible);
}

void FPSController::Boost(float mult) {
  if (CharacterMotor* m = motor.Get()) m->boostMults = Finite(mult, 1.0f);
}

void FPSController::Move(Vec3 v) {
  if (!eng::IsFinite(v)) v = Vec3(0);
  direction = v;
  // The input is already stored unshaped in `direction`. Here a length of 0.5 becomes 0.25 and a
  // length of 2 becomes 1; a zero vector skips the division.
  float len = glm::length(v);
  if (len > 0) {
    float capped = std::min(1.0f, len);
    v = v / len * (capped * capped);
  }
  if (CharacterMotor* m = motor.Get()) m->inputMoveDirection = Owner().Rotation() * v;
}

void FPSController::Jump(bool jump) {
  if (CharacterMotor* m = motor.Get()) m->inputJump = jump;
}

float FPSController::ClampAngle(float angle, float min, float max) { return look::ClampAngle(angle, min, max); }

void FPSController::OnBegin() {
  Object& self = Owner();
  invertY = PlayerSettings::InvertY();
  if (!FPSCamera) FPSCamera = self.GetInDescendants<eng::Camera>();
  if (eng::Camera* cam = FPSCamera.Get()) {
    localCameraPositionTemp = cam->Owner().LocalPosition();
    localCameraRotationTemp = cam->Owner().LocalRotation();
  } else {
    Log::Warning("FPSController: no first-person camera on " + self.Name() + "; the camera pose stays put");
  }
  motor = self.Get<CharacterMotor>();
  if (!motor) Log::Warning("FPSController: no CharacterMotor on " + self.Name());
  FreezeBodyRotation(self);
  originalRotation = self.LocalRotation();
}

void FPSController::OnFrame() {
  const float scale = TimeScale();
  if (scale > 0) {
    const float dt = DeltaTime();
    if (CharacterMotor* m = motor.Get()) m->boostMults += (1.0f - m->boostMults) * dt;
    // A drag turns by the distance the hand moved, slowed by slow motion; a
    // rate turns by the frame's scaled length.
    const Vec2 moved = lookInput.Take(RealDeltaTime()) * (kDragDegreesPerPixel * scale);
    Vec2 input = mouseDirection * dt + moved;
    if (invertY) input.y = -input.y;
    // Recoil, breath and sway ease per frame, not per second.
    Quat view = LookFrame(*this, input.x * sensitivityX * sensitivityXMult, input.y * sensitivityY * sensitivityYMult,
                          static_cast<float>(GameTime()));
    Owner().SetLocalRotation(originalRotation * view);
  } else {
    // Paused: the sway, the kick and the breath hold still with the view, so
    // it does not jump on resume; movement dragged meanwhile is dropped.
    lookInput.Clear();
  }

  Vec3 e = Owner().Euler();
  rotationDif = e - lastRotation;
  lastRotation = e;
}

void FPSController::OnPhysicsStep() {
  float h = PhysicsStep();
  double T = PhysicsTime();

  float s = 0;
  // Halved, so the limits below mean speeds above 12 and above 2 units per second.
  if (CharacterMotor* m = motor.Get()) s = glm::length(m->Velocity()) * 0.5f;
  float A = 1.0f;
  float F = 0.0f;
  if (s > 6.0f) {
    A = 2.0f;
    F = 1.8f;
  } else if (s > 1.0f) {
    F = 1.0f;
  }

  // Done before the camera test, so the kick fades even without a camera.
  localCameraRotationOffset = eng::Lerp(localCameraRotationOffset, Vec3(0), h * 3.0f);

  eng::Camera* cam = FPSCamera.Get();
  if (!cam) return;
  Object& camObject = cam->Owner();
  // The height swings at twice the sideways rate. With F at 0 the sine is 0 and the cosine 1,
  // which leaves a steady lift of 0.3.
  Vec3 bob(A * (static_cast<float>(std::sin(T * 5.0 * F)) * 0.2f), A * (static_cast<float>(std::cos(T * 10.0 * F)) * 0.3f),
           0.0f);
  camObject.SetLocalPosition(eng::Lerp(camObject.LocalPosition(), localCameraPositionTemp + bob, h * 3.0f));
  Quat target = eng::FromEuler(eng::ToEuler(localCameraRotationTemp) + localCameraRotationOffset);
  camObject.SetLocalRotation(eng::Nlerp(camObject.LocalRotation(), target, h * 3.0f));
}

}  // namespace holdout
