#pragma once
// Sound emitters on objects.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Behaviour.h"

namespace eng {

/// A sound emitter on an object. Pitch and volume apply to everything it is
/// playing, also to sounds already started (updated once per frame). Its
/// voices stop when it is disabled, its object goes inactive, or it is
/// destroyed. A copy (a spawned template) starts with no voices of its own.
class AudioSource : public Component<AudioSource> {
 public:
  /// Playback speed factor (> 0); values <= 0 or non-finite play at 1 with a warning once.
  float pitch = 1.0f;
  /// Linear gain for everything it plays.
  float volume = 1.0f;
  /// True: heard at its object's position; false: heard at the listener, unattenuated.
  bool spatial = true;

  AudioSource() = default;
  /// Copies the settings only: the copy plays nothing yet.
  AudioSource(const AudioSource& other);
  /// Stops its voices.
  ~AudioSource() override;

  /// Plays `clip` once from the start, its gain scaled by `volumeScale`. Call
  /// on a source added to an object. Null clip: nothing. On a disabled
  /// source, an inactive object or a template: nothing, with a warning once.
  void PlayOneShot(const ClipRef& clip, float volumeScale = 1.0f);
  /// True while any of its voices sounds.
  bool IsPlaying() const;
  /// Stops every voice it is playing.
  void Stop();

  /// Stops its voices (world hook).
  void OnDisabled() override;
  /// Stops its voices (world hook).
  void OnDestroyed() override;

 private:
  friend class AudioSystem;
  /// The pitch actually used: `pitch`, or 1 for a bad value (warning once).
  float EffectivePitch() const;

  AudioSystem* system_ = nullptr;  // the system holding its voices, once it played
  mutable bool pitchWarned_ = false;
  bool playWarned_ = false;
};

}  // namespace eng
