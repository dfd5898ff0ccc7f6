#include "player/MouseLooking.h"

#include <cmath>

#include "player/BodyRotation.h"
#include "player/FPSController.h"

namespace holdout {
namespace {
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

void MouseLooking::Holdbreath(float val) {
  if (std::isfinite(val)) breathHolderValtarget = val;
}

void MouseLooking::Stun(float val) { stunY = Finite(val, 0); }

void MouseLooking::OnBegin() {
  FreezeBodyRotation(Owner());
  originalRotation = Owner().LocalRotation();
  // The rectangle is a full screen wide from the middle: it reaches past the right edge.
  const eng::Screen& screen = ScreenInfo();
  touch = TouchScreenVal(Rect{static_cast<float>(screen.width / 2), 0, static_cast<float>(screen.width),
                              static_cast<float>(screen.height)});
}

void MouseLooking::OnFrame() {
  float dt = DeltaTime();
  float t = static_cast<float>(GameTime());
  sensitivityY = sensitivityX;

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

  // Two reads in one frame: the second sees the anchor already moved half-way,
  // so the vertical input is half the horizontal one for the same motion.
  float dragX = touch.OnDragDirection(true).x;
  float dragY = touch.OnDragDirection(true).y;
  float turn = Finite(dragX * sensitivityX * dt, 0);
  float lift = Finite(dragY * sensitivityY * dt, 0);
  rotationX = Finite(rotationXtemp + turn + noisedeltaX * breathHolderVal, rotationXtemp);
  rotationY = Finite(rotationYtemp - lift + noisedeltaY * breathHolderVal, rotationYtemp);

  if (rotationX >= 360.0f || rotationX <= -360.0f) {
    rotationX = 0;
    rotationXtemp = 0;
  }
  rotationX = FPSController::ClampAngle(rotationX, minimumX, maximumX);
  rotationY = FPSController::ClampAngle(rotationY, minimumY, maximumY);

  Quat yaw = eng::AngleAxis(rotationX, eng::kUp);
  Quat pitch = eng::AngleAxis(rotationY + stunY, Vec3(-1, 0, 0));
  Owner().SetLocalRotation(originalRotation * yaw * pitch);

  rotationXtemp = rotationX;
  rotationYtemp = rotationY;

  breathHolderVal += (breathHolderValtarget - breathHolderVal) / 10.0f;
}

}  // namespace holdout
