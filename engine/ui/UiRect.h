#pragma once
// A layout rectangle on an interface object: where the object's box sits
// inside its parent's box. Anchors are fractions of the parent's box; the
// box spans the anchors plus `size`, and its pivot sits at the anchors' point
// (the pivot's fraction between the two anchors) moved by `position`. The box
// then turns by `rotation` and scales by `scale` about the pivot. Canvas
// units, y up, origin at the parent box's bottom-left corner.
//
// With both anchors at one point, `size` is the whole size; with anchors
// spread (0, 0) to (1, 1) and size (0, 0), the box fills its parent.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace eng {

using Mat3 = glm::mat3;

class UiRect : public Component<UiRect> {
 public:
  Vec2 anchorMin{0.5f, 0.5f};  ///< fractions of the parent box
  Vec2 anchorMax{0.5f, 0.5f};  ///< fractions of the parent box
  Vec2 pivot{0.5f, 0.5f};      ///< fraction of this box it turns and scales about
  Vec2 position{0};            ///< canvas units from the anchors' point to the pivot
  Vec2 size{100, 100};         ///< canvas units added to the anchors' span
  float rotation = 0;          ///< degrees, counterclockwise on screen
  Vec2 scale{1, 1};

  /// Anchors both at `anchor`, pivot there too, at `position` with `size`.
  void Place(Vec2 anchor, Vec2 position, Vec2 size);
  /// Fills the parent box, inset by `inset` units on every side.
  void Fill(float inset = 0);

  /// The box's size in canvas units as of the latest layout (unscaled).
  Vec2 LayoutSize() const { return layoutSize_; }
  /// Local box coordinates (origin at its bottom-left corner) to canvas units, as of the latest layout.
  const Mat3& ToCanvas() const { return toCanvas_; }
  /// Canvas units to local box coordinates; a box scaled to nothing maps everything far away.
  Vec2 FromCanvas(Vec2 canvasPoint) const;
  /// True when the canvas point lies in the box (edges included), as of the latest layout.
  bool Contains(Vec2 canvasPoint) const;
  /// The box's centre in canvas units, as of the latest layout.
  Vec2 CanvasCentre() const;

  /// Places this box inside a parent box of `parentSize` whose local-to-canvas
  /// transform is `parentToCanvas`. The interface system calls it each frame.
  void Layout(Vec2 parentSize, const Mat3& parentToCanvas);

 private:
  Vec2 layoutSize_{0};
  Mat3 toCanvas_{1.0f};
};

}  // namespace eng
