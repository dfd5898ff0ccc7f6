#include "engine/ui/UiRect.h"

#include <cmath>

namespace eng {

void UiRect::Place(Vec2 anchor, Vec2 at, Vec2 boxSize) {
  anchorMin = anchorMax = pivot = anchor;
  position = at;
  size = boxSize;
}

void UiRect::Fill(float inset) {
  anchorMin = Vec2(0);
  anchorMax = Vec2(1);
  pivot = Vec2(0.5f);
  position = Vec2(0);
  size = Vec2(-2 * inset);
}

void UiRect::Layout(Vec2 parentSize, const Mat3& parentToCanvas) {
  Vec2 lo = anchorMin * parentSize, hi = anchorMax * parentSize;
  layoutSize_ = glm::max(hi - lo + size, Vec2(0));
  Vec2 at = lo + (hi - lo) * pivot + position;
  // Most boxes are unturned: cos 0 and sin 0 (keeping the zero's sign) without the calls.
  const float a = glm::radians(rotation);
  const float c = a == 0 ? 1.0f : std::cos(a), s = a == 0 ? a : std::sin(a);
  // Columns: x axis, y axis, translation. Local point q goes to
  // at + R * S * (q - pivot * size).
  Vec2 x = Vec2(c, s) * scale.x, y = Vec2(-s, c) * scale.y;
  Vec2 origin = at - x * (pivot.x * layoutSize_.x) - y * (pivot.y * layoutSize_.y);
  Mat3 local(Vec3(x, 0), Vec3(y, 0), Vec3(origin, 1));
  toCanvas_ = parentToCanvas * local;
}

Vec2 UiRect::FromCanvas(Vec2 p) const {
  float det = glm::determinant(toCanvas_);
  if (!(std::fabs(det) > 1e-12f)) return Vec2(1e30f);
  return Vec2(glm::inverse(toCanvas_) * Vec3(p, 1));
}

bool UiRect::Contains(Vec2 p) const {
  Vec2 q = FromCanvas(p);
  return q.x >= 0 && q.y >= 0 && q.x <= layoutSize_.x && q.y <= layoutSize_.y;
}

Vec2 UiRect::CanvasCentre() const { return Vec2(toCanvas_ * Vec3(layoutSize_ * 0.5f, 1)); }

}  // namespace eng
