#pragma once
// The look model shared by the aim controller and the stand-alone look
// component: per-frame recoil decay and scoped sway, the integration of a
// look rate into stored yaw and pitch with the full-turn reset and limits,
// and the breath easing. Angles in degrees.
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
  int r1 = Rng().Range(-10, 10);
  int r2 = Rng().Range(-10, 10);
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

}  // namespace holdout::look
