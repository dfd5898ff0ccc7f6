/*
 * Builds, converts and blends rotations and wraps angles, giving a fixed answer for degenerate
 * input where a division or an inverse sine would otherwise produce NaN.
 */
#include "engine/core/Math.h"

#include <cmath>

namespace eng {

Quat AngleAxis(float degrees, Vec3 axis) {
  float len = glm::length(axis);
  // Written as a negated test so that a NaN length also gives identity.
  if (!(len > 1e-12f) || !std::isfinite(degrees)) return Identity();
  return glm::angleAxis(glm::radians(degrees), axis / len);
}

float Wrap360(float a) {
  if (!std::isfinite(a)) return 0;
  float r = std::fmod(a, 360.0f);
  // fmod keeps the sign of its input: -30 is still -30 here and becomes 330.
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r = 0;  // fmod rounding can land exactly on 360
  return r;
}

Vec3 ToEuler(Quat q) {
  q = glm::normalize(q);
  glm::mat3 m = glm::mat3_cast(q);
  // m[col][row]. For R = Ry * Rx * Rz: m[2][1] = -sin(x).
  float sx = -m[2][1];
  // Rounding can push the value slightly past 1, where asin returns NaN.
  sx = sx < -1 ? -1 : (sx > 1 ? 1 : sx);
  float x = std::asin(sx);
  float y, z;
  // Both pairs of atan2 arguments shrink with cos(x), so within about 0.8 degrees of vertical they
  // are too small to separate yaw from roll.
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: fold roll into yaw.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = SafeNormalize(forward);
  if (f == Vec3(0)) return Identity();
  Vec3 u = SafeNormalize(up);
  if (u == Vec3(0)) u = kUp;
  Vec3 r = glm::cross(u, f);
  if (glm::length(r) < 1e-6f) {
    // Forward parallel to up: any sideways axis will do, keep it stable.
    Vec3 side = std::fabs(f.x) < 0.9f ? kRight : kForward;
    // Removes the part of side that lies along f. Forward (0, 1, 0) takes kRight, so r is (1, 0,
    // 0) and newUp becomes (0, 0, -1).
    r = side - f * glm::dot(side, f);
  }
  r = glm::normalize(r);
  Vec3 newUp = glm::cross(f, r);
  glm::mat3 m(r, newUp, f);
  return glm::normalize(glm::quat_cast(m));
}

Quat Nlerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  // b and -b are the same rotation; the sign with a non-negative dot product gives the shorter
  // arc.
  if (glm::dot(a, b) < 0) b = -b;
  Quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  float len = glm::length(q);
  return len > 1e-12f ? q / len : b;
}

Quat Slerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  if (glm::dot(a, b) < 0) b = -b;
  return glm::normalize(glm::slerp(a, b, t));
}

Vec3 MoveTowards(Vec3 from, Vec3 to, float maxStep) {
  Vec3 d = to - from;
  float dist = glm::length(d);
  if (dist <= maxStep || dist < 1e-9f) return to;
  return from + d / dist * maxStep;
}

Vec3 SafeNormalize(Vec3 v) {
  if (!IsFinite(v)) return Vec3(0);
  float len = glm::length(v);
  return len > 1e-9f ? v / len : Vec3(0);
}

}  // namespace eng
