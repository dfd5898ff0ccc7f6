#pragma once
// Cameras: a view from their object's pose. Enabled cameras are drawn in
// depth order, each over the objects whose layer is in its culling mask.
// Screen coordinates are pixels, origin bottom-left, y up; z of a screen
// point is the distance along the view axis in world units.
#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace eng {

enum class CameraClear { SkyAndDepth, DepthOnly, Nothing };

class Camera : public Component<Camera> {
 public:
  float fieldOfView = 60.0f;  ///< vertical, degrees
  float nearClip = 0.3f;      ///< world units
  float farClip = 1000.0f;
  float depth = 0;            ///< lower draws first
  uint32_t cullingMask = 0xFFFFFFFFu;
  CameraClear clear = CameraClear::SkyAndDepth;
  /// The part of the screen (pixels, origin top-left, as the picture pass
  /// counts them) through which this camera's image can be seen; empty (zero
  /// width or height) for the whole screen. Set it when something opaque
  /// covers the rest every frame, as a scope's mask does: the camera then
  /// clears, sends and fills only what lies inside, and leaves the pixels
  /// outside as they were, for the cover to hide.
  Rect visibleArea{};

  /// The world point at screen position (x, y) and view distance z.
  Vec3 ScreenToWorld(Vec3 screen) const;
  /// Screen position (x, y) of a world point and its view distance (z, negative behind).
  Vec3 WorldToScreen(Vec3 world) const;
  /// Projection and view matrices for the current screen size.
  Mat4 Projection() const;
  Mat4 View() const;
  float Aspect() const;
};

}  // namespace eng
