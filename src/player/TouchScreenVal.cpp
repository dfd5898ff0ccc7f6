/*
 * Measures touches inside one rectangle in two ways. OnDragDirection and OnTouchDirection go
 * through Track, which measures from one anchor shared by the touches, while OnDragMotion compares
 * each touch with its own position at the previous call. The area test uses raw touch coordinates;
 * distances use GUI coordinates. Both ways write the same two points, so mixing them on one
 * tracker moves the anchor for both.
 */
#include "player/TouchScreenVal.h"

#include <cmath>

namespace holdout {

TouchScreenVal::TouchScreenVal(Rect position) : AreaTouch(position) {}

// Flips y only: on a screen 1080 high, a touch at y 100 becomes 980.
Vec2 TouchScreenVal::ToGui(Vec2 touch) { return Vec2(touch.x, static_cast<float>(ScreenInfo().height) - touch.y); }

std::optional<Vec2> TouchScreenVal::Track(const eng::Touch& touch, bool fixdrag) {
  controllerPositionNext = ToGui(touch.position);
  // A new touch re-anchors the drag and contributes nothing this frame.
  if (touch.phase == eng::TouchPhase::Began) {
    controllerPositionTemp = controllerPositionNext;
    return std::nullopt;
  }
  // Measured before the anchor moves. With fixdrag, a finger resting 8 pixels away reads 8, then
  // 4, then 2; without it the anchor stays where the last touch began.
  Vec2 drag = controllerPositionNext - controllerPositionTemp;
  if (fixdrag) controllerPositionTemp = eng::Lerp(controllerPositionTemp, controllerPositionNext, 0.5f);
  return drag;
}

Vec2 TouchScreenVal::OnDragDirection(bool fixdrag) {
  Vec2 result(0);
  for (const eng::Touch& touch : TouchInput().Touches()) {
    if (!AreaTouch.Contains(touch.position)) continue;
    if (auto drag = Track(touch, fixdrag)) result = *drag;  // a later touch replaces an earlier one
  }
  return result;
}

Vec2 TouchScreenVal::OnDragMotion() {
  Vec2 result(0);
  // Built afresh, so a touch that ended or left the area is forgotten and contributes no jump when
  // it comes back.
  std::vector<SeenTouch> seen;
  for (const eng::Touch& touch : TouchInput().Touches()) {
    if (!AreaTouch.Contains(touch.position)) continue;
    const Vec2 gui = ToGui(touch.position);
    controllerPositionNext = gui;
    if (touch.phase == eng::TouchPhase::Began) {
      controllerPositionTemp = gui;
    } else {
      for (const SeenTouch& last : motionTouches)
        if (last.id == touch.id) result = gui - last.gui;  // a later touch replaces an earlier one
    }
    // An ended touch is still listed in its last frame; it is gone from the next.
    seen.push_back({touch.id, gui});
  }
  // Replaced only after the loop, which still reads the old positions. A second call in the same
  // frame therefore measures no movement.
  motionTouches = std::move(seen);
  return result;
}

Vec2 TouchScreenVal::OnTouchDirection(bool fixdrag) {
  Vec2 sum(0);
  for (const eng::Touch& touch : TouchInput().Touches()) {
    if (!AreaTouch.Contains(touch.position)) continue;
    if (auto drag = Track(touch, fixdrag)) sum += Vec2(drag->x, -drag->y);
  }
  float len = glm::length(sum);
  // Drags that cancel out have no direction, so the length is tested before dividing; (3, 4) gives
  // (0.6, 0.8).
  return len > 0 && std::isfinite(len) ? sum / len : Vec2(0);
}

bool TouchScreenVal::OnTouchPress() const {
  for (const eng::Touch& touch : TouchInput().Touches())
    if (AreaTouch.Contains(touch.position) &&
        (touch.phase == eng::TouchPhase::Began || touch.phase == eng::TouchPhase::Stationary))
      return true;
  return false;
}

void TouchScreenVal::Draw(std::shared_ptr<const eng::Picture> circle, bool bg) const {
  if (!circle) return;
  if (bg) eng::Pictures::Draw(AreaTouch, circle);
  eng::Pictures::Draw(Rect{controllerPositionNext.x - 25.0f, controllerPositionNext.y - 25.0f, 50.0f, 50.0f}, circle);
  eng::Pictures::Draw(Rect{controllerPositionTemp.x - 25.0f, controllerPositionTemp.y - 25.0f, 50.0f, 50.0f}, circle);
}

}  // namespace holdout
