#include "player/MouseLooking.h"

#include <cmath>

#include "player/BodyRotation.h"
#include "player/LookModel.h"
#include "player/FPSController.h"

namespace holdout {
namespace {
using look::Finite;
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

  look::StepRecoilAndSway(Noise, noiseX, noiseY, t, stunY, noisedeltaX, noisedeltaY);
  // Two reads in one frame: the second sees the anchor already moved half-way,
  // so the vertical input is half the horizontal one for the same motion.
  float dragX = touch.OnDragDirection(true).x;
  float dragY = touch.OnDragDirection(true).y;
  Quat view = look::IntegrateLook(dragX * sensitivityX * dt, dragY * sensitivityY * dt, noisedeltaX, noisedeltaY,
                                  breathHolderVal, stunY, {minimumX, maximumX, minimumY, maximumY}, rotationX,
                                  rotationY, rotationXtemp, rotationYtemp);
  Owner().SetLocalRotation(originalRotation * view);
  look::EaseBreath(breathHolderVal, breathHolderValtarget);
}

}  // namespace holdout
