#include "player/FPSController.h"

#include <algorithm>
#include <cmath>

#include "player/BodyRotation.h"

namespace holdout {
namespace {
constexpr Vec3 kPitchAxis{-1, 0, 0};  // positive pitch raises the view
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

void FPSController::Aim(Vec2 d) { mouseDirection = Vec2(Finite(d.x, 0), Finite(d.y, 0)); }

void FPSController::Stun(float val) { stunY = Finite(val, 0); }

void FPSController::CameraForceRotation(Vec3 axis) {
  if (eng::IsFinite(axis)) localCameraRotationOffset = axis;
}

void FPSController::Holdbreath(float val) {
  if (std::isfinite(val)) breathHolderValtarget = val;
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

float FPSController::ClampAngle(float angle, float min, float max) {
  angle = Finite(angle, 0);
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  if (angle < min) return min;
  if (angle > max) return max;
  return angle;
}

void FPSController::OnBegin() {
  Object& self = Owner();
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
  float dt = DeltaTime();
  float t = static_cast<float>(GameTime());

  if (CharacterMotor* m = motor.Get()) m->boostMults += (1.0f - m->boostMults) * dt;

  // Recoil, breath and sway ease per frame, not per second.
  stunY += (0.0f - stunY) / 20.0f;

  if (Noise) {
    int r1 = Rng().Range(-10, 10);
    int r2 = Rng().Range(-10, 10);
    noisedeltaX += (noiseX * ((std::cos(t) * static_cast<float>(r1)) / 5.0f) - noisedeltaX) / 100.0f;
    noisedeltaY += (noiseY * ((std::sin(t) * static_cast<float>(r2)) / 5.0f) - noisedeltaY) / 100.0f;
  } else {
    noisedeltaX = 0;
    noisedeltaY = 0;
  }

  // Screen y grows downwards, so the vertical rate is subtracted. The sway
  // is added on top of the previous angle every frame: the aim drifts.
  float turn = Finite(mouseDirection.x * sensitivityX * sensitivityXMult * dt, 0);
  float lift = Finite(mouseDirection.y * sensitivityY * sensitivityYMult * dt, 0);
  rotationX = Finite(rotationXtemp + turn + noisedeltaX * breathHolderVal, rotationXtemp);
  rotationY = Finite(rotationYtemp - lift + noisedeltaY * breathHolderVal, rotationYtemp);

  if (rotationX >= 360.0f || rotationX <= -360.0f) {
    rotationX = 0;
    rotationXtemp = 0;
  }
  rotationX = ClampAngle(rotationX, minimumX, maximumX);
  rotationY = ClampAngle(rotationY, minimumY, maximumY);

  // The kick enters only the applied pitch, never the stored angle.
  Quat yaw = eng::AngleAxis(rotationX, eng::kUp);
  Quat pitch = eng::AngleAxis(rotationY + stunY, kPitchAxis);
  if (TimeScale() > 0) Owner().SetLocalRotation(originalRotation * yaw * pitch);

  rotationXtemp = rotationX;
  rotationYtemp = rotationY;

  breathHolderVal += (breathHolderValtarget - breathHolderVal) / 10.0f;

  Vec3 e = Owner().Euler();
  rotationDif = e - lastRotation;
  lastRotation = e;
}

void FPSController::OnPhysicsStep() {
  float h = PhysicsStep();
  double T = PhysicsTime();

  float s = 0;
  if (CharacterMotor* m = motor.Get()) s = glm::length(m->Velocity()) * 0.5f;
  float A = 1.0f;
  float F = 0.0f;
  if (s > 6.0f) {
    A = 2.0f;
    F = 1.8f;
  } else if (s > 1.0f) {
    F = 1.0f;
  }

  localCameraRotationOffset = eng::Lerp(localCameraRotationOffset, Vec3(0), h * 3.0f);

  eng::Camera* cam = FPSCamera.Get();
  if (!cam) return;
  Object& camObject = cam->Owner();
  Vec3 bob(A * (static_cast<float>(std::sin(T * 5.0 * F)) * 0.2f), A * (static_cast<float>(std::cos(T * 10.0 * F)) * 0.3f),
           0.0f);
  camObject.SetLocalPosition(eng::Lerp(camObject.LocalPosition(), localCameraPositionTemp + bob, h * 3.0f));
  Quat target = eng::FromEuler(eng::ToEuler(localCameraRotationTemp) + localCameraRotationOffset);
  camObject.SetLocalRotation(eng::Nlerp(camObject.LocalRotation(), target, h * 3.0f));
}

}  // namespace holdout
