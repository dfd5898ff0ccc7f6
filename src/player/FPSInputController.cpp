#include "player/FPSInputController.h"

namespace holdout {

void FPSInputController::OnCreate() { FPSmotor = Owner().Get<FPSController>(); }

void FPSInputController::OnBegin() {
  // Added before its aim controller outside a scene build, this one was created alone.
  if (!FPSmotor) FPSmotor = Owner().Get<FPSController>();
  if (!FPSmotor) Log::Warning("FPSInputController: no FPSController on " + Owner().Name() + "; drags go nowhere");
  SetTargetFrameRate(60);
  touchMove = TouchScreenVal(LeftHalf());
}

Rect FPSInputController::LeftHalf() {
  const eng::Screen& screen = ScreenInfo();
  return Rect{0, 0, static_cast<float>(screen.width / 2), static_cast<float>(screen.height)};
}

void FPSInputController::OnFrame() {
  // A window resized or made fullscreen moves the area with it.
  touchMove.AreaTouch = LeftHalf();
  // The finger's movement this frame, not a per-frame rate: the aim turns by
  // the distance moved, so the turn does not depend on the frame rate.
  Vec2 moved = touchMove.OnDragMotion();
  if (FPSController* aim = FPSmotor.Get()) aim->Drag(moved);
}

}  // namespace holdout
