/*
 * Starts and stops an object's sounds by handing them to the world's AudioSystem, which owns the
 * voices and knows them by this source's address. That is why disabling, destroying and the
 * destructor all stop them. The system is looked up on the first play that gets through, so a
 * source that never played has nothing to stop.
 */
#include "engine/audio/AudioSource.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace eng {

// Only the settings are copied: the copy's voices are its own.
AudioSource::AudioSource(const AudioSource& other)
    : Component<AudioSource>(other), pitch(other.pitch), volume(other.volume), spatial(other.spatial) {}

AudioSource::~AudioSource() {
  // Covers sources destroyed without their hooks (never created).
  if (system_) system_->StopSource(this);
}

void AudioSource::PlayOneShot(const ClipRef& clip, float volumeScale) {
  if (!clip) return;
  Object& o = Owner();
  if (!Enabled() || o.IsTemplate() || !o.ActiveInHierarchy()) {
    if (!playWarned_) Log::Warning("audio source on '" + o.Name() + "' is not running; '" + clip->name + "' not played");
    playWarned_ = true;
    return;
  }
  if (!system_) system_ = &AudioSystem::Of(o.GetWorld());
  system_->Start(this, clip, volumeScale, o.Position(), EffectivePitch(), false);
}

bool AudioSource::IsPlaying() const { return system_ && system_->IsPlaying(this); }

void AudioSource::Stop() {
  if (system_) system_->StopSource(this);
}

void AudioSource::OnDisabled() { Stop(); }
void AudioSource::OnDestroyed() { Stop(); }

// The system asks again on each voice refresh, so the flag keeps a bad pitch from logging every
// frame.
float AudioSource::EffectivePitch() const {
  if (std::isfinite(pitch) && pitch > 0) return pitch;
  if (!pitchWarned_) Log::Warning("audio source pitch " + std::to_string(pitch) + " is not above 0; playing at 1");
  pitchWarned_ = true;
  return 1.0f;
}

}  // namespace eng
