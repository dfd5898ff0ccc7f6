#pragma once
// The root of an interface: an object with a UiCanvas covers the whole screen
// and its descendants with UiRect boxes are laid out, drawn and touched on
// it. The canvas scales to match the screen's height to the reference
// resolution: it is always referenceSize.y units tall, and as wide as the
// screen's shape makes it. Canvas units: y up, origin bottom-left.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace eng {

class UiCanvas : public Component<UiCanvas> {
 public:
  static constexpr float kDefaultReferenceWidth = 1280, kDefaultReferenceHeight = 720;
  /// The screen the layout was designed for (canvas units).
  Vec2 referenceSize{kDefaultReferenceWidth, kDefaultReferenceHeight};
  /// Canvases draw lowest first and take touches highest first.
  int order = 0;

  /// Canvas units per screen pixel for the current screen (reference height / screen height).
  float UnitsPerPixel() const;
  /// The canvas's size in units for the current screen.
  Vec2 Size() const;
  /// A screen point (pixels, origin bottom-left) in canvas units, and back.
  Vec2 FromPixels(Vec2 pixels) const { return pixels * UnitsPerPixel(); }
  Vec2 ToPixels(Vec2 units) const { return units / UnitsPerPixel(); }

  /// Registers with the world's interface system. Engine only.
  void OnEnabled() override;
  void OnDisabled() override;
};

}  // namespace eng
