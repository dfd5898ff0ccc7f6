#pragma once
// Sound clips: mono 16-bit samples held in memory and shared by reference.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

/// A mono sound. Immutable once shared; the audio system uploads it to the device on first play.
struct AudioClip {
  std::string name;                ///< for history and log lines
  int sampleRate = 44100;          ///< samples per second; <= 0 makes the clip unplayable
  std::vector<int16_t> samples;    ///< mono, full scale +-32767
  /// Seconds of sound; 0 for an empty clip or a bad sample rate.
  float Length() const {
    return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate) : 0.0f;
  }
};

/// Shared, read-only clip. Null means "no sound"; playing it does nothing.
using ClipRef = std::shared_ptr<const AudioClip>;

}  // namespace eng
