#pragma once
// The clock: game time (scaled), real time, the shared time scale and the
// physics step. Game time drives every timed call, routine and wave timer.
#include <cstdint>

namespace eng {

struct Clock {
  double time = 0;               ///< game seconds since the world started (scaled)
  double realTime = 0;           ///< wall seconds since the world started (unscaled)
  /// Wall seconds (capped, unscaled) spent in frames at time scale 0: the game paused.
  double pausedTime = 0;
  float deltaTime = 0;           ///< this frame's game delta: real delta (capped) x time scale
  float unscaledDeltaTime = 0;   ///< this frame's real delta (capped)
  float timeScale = 1;           ///< shared time scale; 0 stops game time
  float physicsStep = 0.02f;     ///< game seconds per physics step; 0 runs no physics
  double physicsTime = 0;        ///< game time of the physics step being run
  float maxDelta = 1.0f / 3.0f;  ///< real deltas above this are capped
  int maxPhysicsStepsPerFrame = 8;
  int targetFrameRate = 60;      ///< requested by the game; the windowed backend paces to it
  uint64_t frameCount = 0;

  /// The run's own clock for stopping and screenshots: game time, plus the
  /// seconds spent paused, so a run that pauses still reaches its end.
  double SessionTime() const { return time + pausedTime; }
};

}  // namespace eng
