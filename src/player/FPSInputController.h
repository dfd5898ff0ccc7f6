#pragma once
// The touch driver on the player object: a drag on the left half of the
// screen turns the aim controller's view; every frame it hands over how far
// the finger moved (FPSController::Drag), so the turn follows the finger at
// any frame rate.
#include "platform/engine.h"
#include "player/FPSController.h"
#include "player/TouchScreenVal.h"

namespace holdout {

class FPSInputController : public Component<FPSInputController> {
 public:
  /// The aim controller on this object; found when created (again at start if still missing).
  Ref<FPSController> FPSmotor;

  /// Finds the aim controller. Engine only.
  void OnCreate() override;
  /// Requests 60 frames per second and makes the tracker over the left half of the screen. Engine only.
  void OnBegin() override;
  /// Keeps the area on the left half of the screen as it is now (the window
  /// may have changed size) and hands the finger's movement since the last
  /// frame to the aim controller. Engine only.
  void OnFrame() override;

  /// The tracker over the left half of the screen; its area follows the screen's size.
  const TouchScreenVal& TouchMove() const { return touchMove; }

 private:
  /// The left half of the screen now, in whole pixels (width / 2 rounded down).
  static Rect LeftHalf();

  TouchScreenVal touchMove;
};

}  // namespace holdout
