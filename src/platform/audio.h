#pragma once
// Sound as the game sees it: clips, sources with pitch, one-shots at a point,
// listeners.
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "platform/engine.h"

namespace holdout {

inline eng::AudioSystem& Audio() { return eng::AudioSystem::Of(Engine()); }
/// Pitch for sound that belongs to the action: the time scale, never below 0.5.
inline float ActionPitch() { return TimeScale() < 0.5f ? 0.5f : TimeScale(); }

}  // namespace holdout
