#pragma once
// The look model shared by the aim controller and the stand-alone look
// component: per-frame recoil decay and scoped sway, the integration of a
// look rate into stored yaw and pitch with the full-turn reset and limits,
// the breath easing, and the look input that turns screen movement into a
// turn independent of the frame rate. Angles in degrees.
#include <cmath>

#include "platform/engine.h"

namespace holdout::look {

constexpr Vec3 kPitchAxis{-1, 0, 0};  // positive pitch raises the view

inline float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

/// Recoil dies away by a twentieth per frame; the sway drifts towards a new
/// random offset by a hundredth per frame while on, and is zero at once when off.
inline void StepRecoilAndSway(bool noise, float noiseX, float noiseY, float t, float& stunY, float& noisedeltaX,
                              float& noisedeltaY) {
  stunY += (0.0f - stunY) / 20.0f;
  if (!noise) {
    noisedeltaX = 0;
    noisedeltaY = 0;
    return;
  }
  // From the per-frame stream: slow motion's extra frames leave the game's own draws alone.
  int r1 = Rng().FrameRange(-10, 10);
  int r2 = Rng().FrameRange(-10, 10);
  noisedeltaX += (noiseX * ((std::cos(t) * static_cast<float>(r1)) / 5.0f) - noisedeltaX) / 100.0f;
  noisedeltaY += (noiseY * ((std::sin(t) * static_cast<float>(r2)) / 5.0f) - noisedeltaY) / 100.0f;
}

struct LookLimits {
  float minimumX, maximumX, minimumY, maximumY;
};

/// Wraps an angle once into [-360, 360], then clamps it to [min, max].
inline float ClampAngle(float angle, float min, float max) {
  angle = Finite(angle, 0);
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return angle < min ? min : (angle > max ? max : angle);
}

/// One frame of look: `turn` and `lift` are this frame's yaw and pitch input in
/// degrees (screen y grows downwards, so lift is subtracted); the sway is added
/// on top of the previous angle, so a scoped aim drifts. Updates the stored
/// angles and returns the look rotation (yaw, then pitch plus the kick, which
/// never enters the stored angle).
inline Quat IntegrateLook(float turn, float lift, float swayX, float swayY, float breath, float stunY,
                          const LookLimits& limits, float& rotationX, float& rotationY, float& rotationXtemp,
                          float& rotationYtemp) {
  rotationX = Finite(rotationXtemp + Finite(turn, 0) + swayX * breath, rotationXtemp);
  rotationY = Finite(rotationYtemp - Finite(lift, 0) + swayY * breath, rotationYtemp);
  if (rotationX >= 360.0f || rotationX <= -360.0f) {
    rotationX = 0;
    rotationXtemp = 0;
  }
  rotationX = ClampAngle(rotationX, limits.minimumX, limits.maximumX);
  rotationY = ClampAngle(rotationY, limits.minimumY, limits.maximumY);
  Quat rotation = eng::AngleAxis(rotationX, eng::kUp) * eng::AngleAxis(rotationY + stunY, kPitchAxis);
  rotationXtemp = rotationX;
  rotationYtemp = rotationY;
  return rotation;
}

/// The breath factor closes a tenth of the gap to its target per frame.
inline void EaseBreath(float& value, float target) { value += (target - value) / 10.0f; }

/// Degrees of turn per pixel of drag, per unit of sensitivity x multiplier, at
/// time scale 1. The first look path took the smoothed per-frame drag as a
/// rate; it settled at twice the pixels moved per frame and was integrated
/// over 1/60 s frames, which is 2/60 of a degree per pixel per unit at the
/// game's 60 frames per second. Kept, so a drag turns as it always did there.
constexpr float kDragDegreesPerPixel = 1.0f / 30.0f;

/// The frame-rate-independent look input: screen movement in pixels (a
/// finger's drag now; relative mouse motion can feed the same path) is
/// gathered as it arrives and handed out over the following frames. What is
/// pending eases out with a half-life of `halfLife` seconds of real time, so
/// the view glides after the hand as it did at 60 frames per second; the
/// total handed out is exactly what was added, at any frame rate, and a long
/// frame hands out no more than the hand moved. Pixels: x right, y down.
class LookInput {
 public:
  /// Real seconds in which half of the pending movement is handed out; 0 hands it all out at once.
  float halfLife = 1.0f / 60.0f;

  /// Adds a screen movement, pixels (x right, y down). Non-finite components read as 0. Main thread.
  void Add(Vec2 pixels) { pending += Vec2(Finite(pixels.x, 0), Finite(pixels.y, 0)); }
  /// The share of the pending movement to turn by in a frame of `realSeconds` (not scaled by the
  /// time scale), pixels; the rest stays pending. A negative or non-finite duration hands out nothing.
  Vec2 Take(float realSeconds) {
    if (!(realSeconds > 0)) return Vec2(0);
    const float kept = halfLife > 0 ? std::exp2(-realSeconds / halfLife) : 0.0f;
    Vec2 out = pending * (1.0f - kept);
    pending -= out;
    return out;
  }
  /// Drops whatever is pending (a pause must not turn the view on resume).
  void Clear() { pending = Vec2(0); }
  /// The movement still to be handed out, pixels.
  Vec2 Pending() const { return pending; }

 private:
  Vec2 pending{0};
};

/// The look tuning the aim controller and the stand-alone look component
/// both expose (public fields, set by the scene).
struct LookTuning {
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
  /// Sway on or off (the rifle sets it while scoped); off zeroes the sway at once.
  bool Noise = false;
};

/// The look state both components keep: stored angles, sway, recoil and
/// breath, with the commands that feed them and read access for tests.
class LookState {
 public:
  /// Replaces the recoil pitch, degrees; it decays by a twentieth per frame. Non-finite reads as 0. Main thread.
  void Stun(float val) { stunY = Finite(val, 0); }
  /// Sets the sway factor target: 0 steadies the aim, 1 is full sway. Non-finite values are ignored. Main thread.
  void Holdbreath(float val) {
    if (std::isfinite(val)) breathHolderValtarget = val;
  }

  float RotationX() const { return rotationX; }
  float RotationY() const { return rotationY; }
  float NoiseDeltaX() const { return noisedeltaX; }
  float NoiseDeltaY() const { return noisedeltaY; }
  float StunY() const { return stunY; }
  float BreathHolderVal() const { return breathHolderVal; }
  float BreathHolderValTarget() const { return breathHolderValtarget; }
  Quat OriginalRotation() const { return originalRotation; }

 protected:
  /// One frame of look at game time `time`: recoil and sway, then this
  /// frame's `turn` and `lift` (degrees) into the stored angles, then the
  /// breath easing. Returns the look rotation relative to originalRotation.
  Quat LookFrame(const LookTuning& tuning, float turn, float lift, float time) {
    StepRecoilAndSway(tuning.Noise, tuning.noiseX, tuning.noiseY, time, stunY, noisedeltaX, noisedeltaY);
    Quat view = IntegrateLook(turn, lift, noisedeltaX, noisedeltaY, breathHolderVal, stunY,
                              {tuning.minimumX, tuning.maximumX, tuning.minimumY, tuning.maximumY}, rotationX, rotationY,
                              rotationXtemp, rotationYtemp);
    EaseBreath(breathHolderVal, breathHolderValtarget);
    return view;
  }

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
};

}  // namespace holdout::look
