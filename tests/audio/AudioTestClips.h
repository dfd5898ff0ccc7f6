#pragma once
// Small clips for the audio suites.
#include <cmath>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

namespace audio_test {

/// A quiet 440 Hz tone of `seconds`.
inline eng::ClipRef Tone(std::string name, float seconds, int rate = 44100) {
  auto clip = std::make_shared<eng::AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = rate;
  clip->samples.resize(static_cast<size_t>(seconds * static_cast<float>(rate)));
  for (size_t i = 0; i < clip->samples.size(); ++i)
    clip->samples[i] = static_cast<int16_t>(8000 * std::sin(6.2831853 * 440.0 * double(i) / rate));
  return clip;
}

}  // namespace audio_test
