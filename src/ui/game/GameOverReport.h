#pragma once
// The game-over panel's account of the game just lost: what ended it, the
// wave reached and the time survived, the best game so far (zombies killed,
// as the leaderboard counts them, and the highest wave) and "NEW BEST" when
// this game killed more zombies than any before it.
#include <string>

#include "gameplay/DateTime.h"
#include "platform/ui.h"

namespace holdout {

class GameLogic;

class GameOverReport : public Component<GameOverReport> {
 public:
  static constexpr const char* CAUSE = "A zombie reached you";
  static constexpr const char* NEW_BEST = "NEW BEST";

  // Set in the scene.
  Ref<GameLogic> gameLogic;
  Ref<UiLabel> lbCause;     ///< what ended the game
  Ref<UiLabel> lbWaveTime;  ///< the wave reached and the time survived
  Ref<UiLabel> lbBest;      ///< the best kill count and wave, this game's included
  Ref<Object> spNewBest;    ///< the "NEW BEST" badge, shown only when this game set a new best kill count

  /// Subscribes to the game's death. Engine only.
  void OnEnabled() override;
  void OnDisabled() override;
  /// Notes the bests as they stand before this game. Engine only.
  void OnBegin() override;

  /// "WAVE 3 · SURVIVED 02.15".
  static std::string WaveAndTime(int wave, DateTime survived);
  /// "BEST 12 KILLS · WAVE 4".
  static std::string BestLine(int kills, int wave);

 private:
  /// Fills the labels; runs on OnDead, after the game has saved its bests.
  void Report();

  int bestKillsBefore = 0;
  int bestWaveBefore = 0;
};

}  // namespace holdout
