#pragma once
// Where sound is heard from: the enabled listener's object pose.
#include "engine/core/Behaviour.h"

namespace eng {

class AudioSystem;

/// Puts the ears at its object's position and facing. With several running
/// listeners, the one enabled earliest is used; with none, the last pose stays.
class AudioListener : public Component<AudioListener> {
 public:
  AudioListener() = default;
  /// A copy is registered on its own once its object runs.
  AudioListener(const AudioListener& other) : Component<AudioListener>(other) {}
  /// Leaves the world's audio system.
  ~AudioListener() override;

  /// Joins the world's audio system (installing it) as a candidate listener (world hook).
  void OnEnabled() override;
  /// Stops being a candidate listener (world hook).
  void OnDisabled() override;

 private:
  friend class AudioSystem;
  AudioSystem* system_ = nullptr;  // where this listener is registered while running
};

}  // namespace eng
