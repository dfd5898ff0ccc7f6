/*
 * Keeps a slider's value in range and its fill and handle in step with it. Touches become a
 * fraction along the box, then a value passed to SetValue. Parts are placed before listeners hear
 * of a change.
 */
#include "engine/ui/UiSlider.h"

#include <algorithm>
#include <cmath>

namespace eng {

float UiSlider::Clamped(float v) const {
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

void UiSlider::SetValue(float v) {
  if (!std::isfinite(v)) return;
  float before = value_;
  SetValueQuietly(v);
  // Compared after clamping and rounding, so dragging on past an end raises nothing.
  if (value_ != before) onValueChanged.Raise(value_);
}

void UiSlider::SetValueQuietly(float v) {
  if (!std::isfinite(v)) return;
  value_ = Clamped(v);
  PlaceParts();
}

float UiSlider::Fraction() const {
  float span = maxValue - minValue;
  // A reversed range works too: from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25.
  return span != 0 ? Clamp01((value_ - minValue) / span) : 0;
}

void UiSlider::PlaceParts() {
  float t = Fraction();
  int axis = vertical ? 1 : 0;
  if (UiRect* f = fill.Get()) {
    f->anchorMin[axis] = 0;
    f->anchorMax[axis] = t;
  }
  if (UiRect* h = handle.Get()) {
    h->anchorMin[axis] = h->anchorMax[axis] = t;
    h->pivot[axis] = 0.5f;
    h->position[axis] = 0;
  }
}

void UiSlider::DragTo(Vec2 canvasPoint) {
  const UiRect* box = Box();
  if (!box) return;
  int axis = vertical ? 1 : 0;
  float length = box->LayoutSize()[axis];
  if (!(length > 0)) return;
  float t = Clamp01(box->FromCanvas(canvasPoint)[axis] / length);
  SetValue(minValue + (maxValue - minValue) * t);
}

void UiSlider::TouchBegan(const UiTouch& touch, bool usable) {
  if (usable) DragTo(touch.position);
}

void UiSlider::TouchMoved(const UiTouch& touch, bool usable, bool) {
  // A drag continues outside the box, where DragTo holds it at the nearer end.
  if (usable) DragTo(touch.position);
}

}  // namespace eng
