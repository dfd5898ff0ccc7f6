#include "player/MouseLooking.h"

#include <cmath>

#include "player/BodyRotation.h"
#include "player/LookModel.h"
#include "player/FPSController.h"

namespace holdout {
void MouseLooking::OnBegin() {
  FreezeBodyRotation(Owner());
  originalRotation = Owner().LocalRotation();
  touch = TouchScreenVal(RightHalf());
}

Rect MouseLooking::RightHalf() {
  // A full screen wide from the middle: it reaches past the right edge.
  const eng::Screen& screen = ScreenInfo();
  return Rect{static_cast<float>(screen.width / 2), 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

void MouseLooking::OnFrame() {
  touch.AreaTouch = RightHalf();  // the window may have changed size
  float dt = DeltaTime();
  float t = static_cast<float>(GameTime());
  sensitivityY = sensitivityX;

  // Two reads in one frame: the second sees the anchor already moved half-way,
  // so the vertical input is half the horizontal one for the same motion.
  float dragX = touch.OnDragDirection(true).x;
  float dragY = touch.OnDragDirection(true).y;
  Owner().SetLocalRotation(originalRotation * LookFrame(*this, dragX * sensitivityX * dt, dragY * sensitivityY * dt, t));
}

}  // namespace holdout
