#pragma once
// Small behaviours that animate the effect meshes: impact puffs that grow
// and fade, and the bullet's tracer streak that shows with its bullet.
#include "platform/render.h"

namespace content {

/// Grows its object from startScale to endScale (times the scale it began
/// with, easing out) and fades its MeshRenderer's alpha to 0 over `duration`
/// game seconds, then hides the renderer. Removing the object stays the
/// spawner's job (the effects are destroyed by timers).
class ImpactPuff : public eng::Component<ImpactPuff> {
 public:
  float duration = 2.0f;   ///< game seconds to fade out; <= 0 hides at once
  float startScale = 0.3f; ///< scale factor at the start
  float endScale = 1.5f;   ///< scale factor at the end
  float fadePower = 1.6f;  ///< > 1 keeps it opaque longer before it fades

  /// Reads the renderer's colour and the object's scale. Engine only.
  void OnBegin() override;
  /// Advances by the scaled game delta. Engine only.
  void OnFrame() override;

 private:
  float age_ = 0;
  eng::Vec4 color_{1};
  eng::Vec3 scale_{1};
};

/// Keeps its object's MeshRenderer shown exactly while the parent object's
/// MeshRenderer is (the bullet's renderer is hidden until it leaves the muzzle).
class TracerStreak : public eng::Component<TracerStreak> {
 public:
  /// Copies the parent's visibility each frame. Engine only.
  void OnFrame() override;
};

}  // namespace content
