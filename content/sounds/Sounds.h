#pragma once
// The game's sounds, synthesised in code: the rifle, its bolt and magazine,
// spent shells, bullet impacts and the zombies' voices.
#include <vector>

#include "engine/audio/AudioClip.h"

namespace content {

struct GameSounds {
  eng::ClipRef shot;         ///< rifle crack, low boom and echoing tail (~1.2 s)
  eng::ClipRef boltOpen;     ///< bolt handle lifted and drawn back
  eng::ClipRef boltClose;    ///< bolt pushed home and locked
  eng::ClipRef reloadStart;  ///< magazine released and pulled out
  eng::ClipRef reloadEnd;    ///< magazine seated and latched
  eng::ClipRef groan[3];     ///< low growling moans, three voices
  eng::ClipRef scream;       ///< a long ragged scream (~1.5 s)
  std::vector<eng::ClipRef> shellDrops;     ///< brass casings bouncing on the ground
  std::vector<eng::ClipRef> fleshImpacts;   ///< bullet into a body
  std::vector<eng::ClipRef> groundImpacts;  ///< bullet into earth
};

/// Every game sound, synthesised on the first call (a few tens of ms) and then
/// shared. Deterministic: the same samples on every run. Any thread may call.
const GameSounds& Sounds();

}  // namespace content
