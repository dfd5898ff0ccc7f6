#pragma once
// The game's sounds, synthesised in code: the rifle, its bolt and magazine,
// spent shells, bullet impacts, the zombies' voices and the heartbeat that
// warns of a zombie close by.
#include <filesystem>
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
  eng::ClipRef heartbeat;    ///< a low "lub-dub" (~0.6 s)
  std::vector<eng::ClipRef> shellDrops;     ///< brass casings bouncing on the ground
  std::vector<eng::ClipRef> fleshImpacts;   ///< bullet into a body
  std::vector<eng::ClipRef> groundImpacts;  ///< bullet into earth
};

/// Every game sound, made on the first call and then shared: read from the
/// sound bank (UseSoundBank) when there is a usable one, else synthesised (tens
/// of ms of work). Deterministic: the same samples on every run either way.
/// Any thread may call.
const GameSounds& Sounds();

/// Where Sounds() first looks for the bank the build wrote (WriteSoundBank).
/// A missing file is quietly synthesised over; a damaged one is logged. Call
/// before anything asks for the sounds.
void UseSoundBank(std::filesystem::path file);

/// Synthesises every sound and writes them to `file` (creating its folder).
/// False, logged, when it cannot be written.
bool WriteSoundBank(const std::filesystem::path& file);

}  // namespace content
