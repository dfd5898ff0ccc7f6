#pragma once
// The aim controller on the player object. Each frame it turns the view by
// the look input into a yaw and a pitch (with scoped sway, a breath hold that
// damps the sway and a recoil kick that dies away) and turns the player
// object; each physics step it eases the first-person camera towards its rest
// pose with a small bob and a decaying kick. It also shows and hides the
// rifle's camera.
//
// Look input comes two ways. Screen movement (a finger's drag, through the
// touch driver; relative mouse motion belongs here too) goes through Drag:
// pixels become degrees by the sensitivities and the time scale, never by
// the frame's length, so the same hand movement turns the view the same at
// any frame rate. A look rate (a stick held over time) goes through Aim and
// is integrated over the frame's scaled delta. While the time scale is 0
// nothing moves the view, and movement dragged meanwhile is dropped.
#include "platform/engine.h"
#include "platform/render.h"
#include "player/CharacterMotor.h"
#include "player/LookModel.h"

namespace holdout {

class FPSController : public Component<FPSController>, public look::LookTuning, public look::LookState {
 public:
  /// The character motor on this object; found at start. Empty: boost, move and jump do nothing, the body counts as still.
  Ref<CharacterMotor> motor;
  /// Look rate, per second: x turns, y pitches (y grows downwards on the screen, so positive lowers the view);
  /// turns sensitivity x multiplier x this x the scaled frame delta degrees per frame. Written through Aim.
  Vec2 mouseDirection{0};
  /// The first-person camera on a child object; scene-set, else the first camera on this object or below, found at start.
  Ref<eng::Camera> FPSCamera;
  /// The camera that renders the held rifle; scene-set. Empty: HideGun does nothing.
  Ref<eng::Camera> GunView;
  /// Multiplier on the horizontal look rate; the rifle writes it every frame.
  float sensitivityXMult = 1.0f;
  /// Multiplier on the vertical look rate; the rifle writes it every frame.
  float sensitivityYMult = 1.0f;
  /// Base horizontal sensitivity: degrees per second per unit of look rate, and 1/30 degree per pixel of drag
  /// per unit (kDragDegreesPerPixel); the HUD writes it.
  float sensitivityX = 15.0f;
  /// Base vertical sensitivity: degrees per second per unit of look rate, and 1/30 degree per pixel of drag
  /// per unit (kDragDegreesPerPixel); the HUD writes it.
  float sensitivityY = 15.0f;
  /// The player's inverted look: an upward drag or mouse move turns the view down (set at start
  /// from the stored setting, and by the settings panel).
  bool invertY = false;
  /// Last movement input given to Move (read by the rifle's sway).
  Vec3 direction{0};
  /// Change of the player object's world Euler angles (degrees) over the last frame, not wrapped (read by the rifle's sway).
  Vec3 rotationDif{0};

  /// Sets the look rate (non-finite components read as 0); it holds until replaced. For rate input
  /// only: a per-frame screen movement goes through Drag. Main thread.
  void Aim(Vec2 direction);
  /// Adds a screen movement to turn by, pixels (x right; y down, so dragging down lowers the view). A pixel
  /// turns sensitivity x multiplier x kDragDegreesPerPixel x time scale degrees, whatever the frame rate;
  /// the turn glides out over the next frames (the look input's half-life) and movement added while the
  /// time scale is 0 is dropped. Non-finite components read as 0. Main thread: the touch driver calls it
  /// every frame with the finger's movement; mouse motion can call it the same way.
  void Drag(Vec2 pixels) { lookInput.Add(pixels); }
  /// The screen movement gathered by Drag that the view has still to turn by, pixels.
  Vec2 PendingDrag() const { return lookInput.Pending(); }
  /// Replaces the camera kick, Euler degrees; it fades over physics steps. Non-finite values are ignored. Main thread.
  void CameraForceRotation(Vec3 axis);
  /// Enables (true) or disables (false) the rifle's camera; nothing when GunView is empty. Main thread.
  void HideGun(bool visible);
  /// Sets the motor's speed multiplier (non-finite reads as 1); nothing without a motor. Main thread.
  void Boost(float mult);
  /// Passes movement input to the motor in world axes, reshaped so the length response is quadratic and caps at 1.
  /// Non-finite input reads as zero. Main thread.
  void Move(Vec3 directionVector);
  /// Passes a jump request to the motor; nothing without a motor. Main thread.
  void Jump(bool jump);
  /// Folds an angle (degrees) once towards [-360, 360], then clamps it to [min, max]. A non-finite angle reads as 0. Pure.
  static float ClampAngle(float angle, float min, float max);

  /// Finds the camera and motor, freezes the body's rotation, records the rest poses. Engine only.
  void OnBegin() override;
  /// The look update; does nothing while the time scale is 0. Engine only.
  void OnFrame() override;
  /// The camera pose: bob and kick easing. Engine only.
  void OnPhysicsStep() override;

  // Read access to the camera pose, for tests (the look state reads through LookState).
  Vec3 LastRotation() const { return lastRotation; }
  Vec3 LocalCameraPositionRest() const { return localCameraPositionTemp; }
  Quat LocalCameraRotationRest() const { return localCameraRotationTemp; }
  Vec3 LocalCameraRotationOffset() const { return localCameraRotationOffset; }

 private:
  Vec3 lastRotation{0};
  Vec3 localCameraPositionTemp{0};
  Quat localCameraRotationTemp = eng::Identity();
  Vec3 localCameraRotationOffset{0};
  look::LookInput lookInput;
};

}  // namespace holdout
