#pragma once
// A touch-area tracker: measures drags of the touches inside one screen
// rectangle from a shared anchor. It does not tell fingers apart. Owned by
// the component that uses it; every query reads the current frame's touches.
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace holdout {

class TouchScreenVal {
 public:
  /// The sensitive area in touch coordinates: pixels, origin bottom-left, y up. Bounds are inclusive.
  Rect AreaTouch;
  /// The anchor drags are measured from; GUI pixels (origin top-left, y down).
  Vec2 controllerPositionTemp{0};
  /// The latest touch position seen inside the area; GUI pixels.
  Vec2 controllerPositionNext{0};

  /// A tracker over `position` (touch coordinates); both points start at (0, 0).
  explicit TouchScreenVal(Rect position = Rect{});

  /// Drag vector in GUI pixels (y down) of the last touch in the area, in touch order; (0, 0) when none.
  /// With fixdrag the anchor closes half the gap on every call, so two calls in one frame move it twice. Main thread.
  Vec2 OnDragDirection(bool fixdrag);
  /// How far the last touch in the area, in touch order, moved since the previous call: GUI pixels (y down).
  /// (0, 0) for a touch that just began or has just come into the area, and when none is in it. Each touch
  /// is measured from its own last position, so it does not depend on the frame rate or on other fingers.
  /// Keeps the latest position in controllerPositionNext and re-anchors on a new touch. Main thread.
  Vec2 OnDragMotion();
  /// Unit direction (y up) of the summed drags of all touches in the area; (0, 0) when they sum to zero. Main thread.
  Vec2 OnTouchDirection(bool fixdrag);
  /// True when a touch in the area has just begun or is held still this frame. Main thread.
  bool OnTouchPress() const;
  /// Queues `circle` over the area (when bg) and as 50 x 50 squares on both points; nothing without a picture.
  /// Picture pass only.
  void Draw(std::shared_ptr<const eng::Picture> circle, bool bg) const;

 private:
  /// The touch's position in GUI pixels.
  static Vec2 ToGui(Vec2 touch);
  /// Moves the points for one touch in the area; its drag, or none for a touch that just began.
  std::optional<Vec2> Track(const eng::Touch& touch, bool fixdrag);

  struct SeenTouch {
    int id;
    Vec2 gui;
  };
  /// The touches in the area at the last OnDragMotion call, with their GUI positions.
  std::vector<SeenTouch> motionTouches;
};

}  // namespace holdout
