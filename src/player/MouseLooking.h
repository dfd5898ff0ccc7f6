#pragma once
// A stand-alone look component: it reads its own tracker over the right half
// of the screen and turns its object with the aim controller's look model
// (recoil, sway, breath hold, clamps), without multipliers, camera pose or
// time-scale test.
#include "platform/engine.h"
#include "player/TouchScreenVal.h"

namespace holdout {

class MouseLooking : public Component<MouseLooking> {
 public:
  /// Horizontal sensitivity, degrees per second per pixel of drag; also used vertically.
  float sensitivityX = 15.0f;
  /// Overwritten with sensitivityX every frame.
  float sensitivityY = 15.0f;
  /// Lower yaw limit, degrees from the start rotation.
  float minimumX = -360.0f;
  /// Upper yaw limit, degrees from the start rotation.
  float maximumX = 360.0f;
  /// Lower pitch limit, degrees from the start rotation (positive raises the view).
  float minimumY = -60.0f;
  /// Upper pitch limit, degrees from the start rotation.
  float maximumY = 60.0f;
  /// Sway amplitude in yaw, degrees.
  float noiseX = 0.1f;
  /// Sway amplitude in pitch, degrees.
  float noiseY = 0.1f;
  /// Sway on or off; off zeroes the sway at once.
  bool Noise = false;

  /// Sets the sway factor target: 0 steadies, 1 is full sway. Non-finite values are ignored. Main thread.
  void Holdbreath(float val);
  /// Replaces the recoil pitch, degrees; it decays by a twentieth per frame. Non-finite reads as 0. Main thread.
  void Stun(float val);

  /// Freezes the body's rotation, records the start rotation, makes the tracker. Engine only.
  void OnBegin() override;
  /// The look update from the tracker. Engine only.
  void OnFrame() override;

  // Read access to the state, for tests.
  float RotationX() const { return rotationX; }
  float RotationY() const { return rotationY; }
  float NoiseDeltaX() const { return noisedeltaX; }
  float NoiseDeltaY() const { return noisedeltaY; }
  float StunY() const { return stunY; }
  float BreathHolderVal() const { return breathHolderVal; }
  Quat OriginalRotation() const { return originalRotation; }
  const TouchScreenVal& Touch() const { return touch; }

 private:
  float rotationX = 0;
  float rotationY = 0;
  float rotationXtemp = 0;
  float rotationYtemp = 0;
  Quat originalRotation = eng::Identity();
  float noisedeltaX = 0;
  float noisedeltaY = 0;
  float stunY = 0;
  float breathHolderValtarget = 1.0f;
  float breathHolderVal = 1.0f;
  TouchScreenVal touch;
};

}  // namespace holdout
