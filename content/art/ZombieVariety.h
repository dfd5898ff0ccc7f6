#pragma once
// Clothes of different colours for a crowd that shares one set of meshes:
// a per-zombie tint on the shirt (the torso renderer) and on the trousers
// (hips and legs renderers). A dead body takes the tint of the zombie it
// replaces, so the ragdoll still wears the same clothes.
#include "platform/engine.h"

namespace content {

class ZombieVariety : public eng::Component<ZombieVariety> {
 public:
  /// True on dead-body templates: copy the tint of the zombie standing where
  /// the body appears (within half a unit) instead of choosing one.
  bool inherit = false;
  /// False on the brute, whose dark clothes stay as they are.
  bool tinted = true;

  /// Chooses (or inherits) the tint and applies it. Engine only.
  void OnCreate() override;

  /// The chosen outfit; -1 until OnCreate. For tests.
  int Outfit() const { return outfit_; }

 private:
  void Apply();
  int outfit_ = -1;
};

}  // namespace content
