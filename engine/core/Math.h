#pragma once
// Vector and rotation helpers shared by the engine and the game.
// Axes: x right, y up, z forward. Angles at this boundary are degrees.
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// Rectangle in pixels or canvas units: x, y is the minimum corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  float XMin() const { return x; }
  float YMin() const { return y; }
  float XMax() const { return x + width; }
  float YMax() const { return y + height; }
  /// Inclusive on all four bounds.
  bool Contains(Vec2 p) const { return p.x >= XMin() && p.x <= XMax() && p.y >= YMin() && p.y <= YMax(); }
};

constexpr Vec3 kUp{0, 1, 0};
constexpr Vec3 kForward{0, 0, 1};
constexpr Vec3 kRight{1, 0, 0};

/// Clamps t to [0, 1]; every interpolation below uses it.
inline float Clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * Clamp01(t); }
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * Clamp01(t); }

/// Identity rotation.
inline Quat Identity() { return Quat(1, 0, 0, 0); }
/// Rotation of `degrees` about `axis` (need not be unit; a zero axis gives identity).
Quat AngleAxis(float degrees, Vec3 axis);
namespace math_detail {
// Sine and cosine of half the angle, as AngleAxis takes them (no turn when not finite).
inline void HalfTurn(float degrees, float& s, float& c) {
  if (!std::isfinite(degrees)) {
    s = 0, c = 1;
    return;
  }
  if (degrees == 0) {  // the same as below (sin keeps the zero's sign), without the call
    s = degrees;
    c = 1;
    return;
  }
  const float a = glm::radians(degrees) * 0.5f;
  s = std::sin(a);
  c = std::cos(a);
}
}  // namespace math_detail

/// Rotation from Euler angles in degrees, applied about z, then x, then y.
/// Inline: animation turns every bone of a crowd with it each frame.
inline Quat FromEuler(Vec3 d) {
  // z first, then x, then y: the order a yaw-pitch-roll camera expects. The
  // same products as AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z,
  // forward) without the terms that are zero.
  float sy, cy, sx, cx, sz, cz;
  math_detail::HalfTurn(d.y, sy, cy);
  math_detail::HalfTurn(d.x, sx, cx);
  math_detail::HalfTurn(d.z, sz, cz);
  const float w = cy * cx, x = cy * sx, y = sy * cx, z = -(sy * sx);
  return Quat(w * cz - z * sz, x * cz + y * sz, y * cz - x * sz, w * sz + z * cz);
}
/// Euler angles in degrees of a rotation, each component in [0, 360).
Vec3 ToEuler(Quat q);
/// Rotation whose forward axis points along `forward` with `up` as near to up as possible.
/// A zero forward gives identity; a forward parallel to up picks a stable sideways axis.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);
/// Normalised linear interpolation, shortest path; t clamped to [0, 1].
Quat Nlerp(Quat a, Quat b, float t);
/// Spherical interpolation, shortest path; t clamped to [0, 1].
Quat Slerp(Quat a, Quat b, float t);
/// Moves `from` towards `to` by at most `maxStep`, never past it.
Vec3 MoveTowards(Vec3 from, Vec3 to, float maxStep);
/// Unit vector of v, or zero when v has (almost) no length or is not finite.
Vec3 SafeNormalize(Vec3 v);
/// True when every component is finite (inline: poses are checked on every move).
inline bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
/// True when every component is finite.
inline bool IsFinite(Quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }
/// Wraps an angle in degrees into [0, 360).
float Wrap360(float degrees);

}  // namespace eng
