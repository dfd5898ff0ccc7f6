#pragma once
// A stand-alone look component: it reads its own tracker over the right half
// of the screen and turns its object with the aim controller's look model
// (recoil, sway, breath hold, clamps), without multipliers, camera pose or
// time-scale test.
#include "platform/engine.h"
#include "player/LookModel.h"
#include "player/TouchScreenVal.h"

namespace holdout {

class MouseLooking : public Component<MouseLooking>, public look::LookTuning, public look::LookState {
 public:
  /// Horizontal sensitivity, degrees per second per pixel of drag; also used vertically.
  float sensitivityX = 15.0f;
  /// Overwritten with sensitivityX every frame.
  float sensitivityY = 15.0f;

  /// Freezes the body's rotation, records the start rotation, makes the tracker. Engine only.
  void OnBegin() override;
  /// Keeps the tracker on the right half of the screen as it is now, then the
  /// look update from the tracker. Engine only.
  void OnFrame() override;

  /// Read access to the touch tracker, for tests (the look state reads through LookState).
  const TouchScreenVal& Touch() const { return touch; }

 private:
  /// From the middle of the screen now, a full screen wide.
  static Rect RightHalf();
  TouchScreenVal touch;
};

}  // namespace holdout
