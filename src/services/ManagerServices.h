#pragma once
// Leaderboard service: after consent it starts the store's game service and
// signs the player in; it reports a game's kills and keeps the local best,
// and opens the leaderboard screen. Reached through Manager::managerServices.
#include <string>

#include "platform/engine.h"

namespace holdout {

class ManagerServices : public Component<ManagerServices> {
 public:
  /// The leaderboard of the most zombies killed in one game (a build setting).
  static inline std::string leaderboardId = "zombies_killed";
  /// The same board on the Amazon store's service (not used by any operation).
  static constexpr const char* LEADERBOARD_NAME_AMAZON = "zombies_killed";
  static constexpr const char* LEADERBOARD_ID_AMAZON = "zombies_killed";
  /// False when the player's name was given at launch: the name prompt is then never shown.
  static inline bool askPlayerName = true;

  /// Configures, initialises and activates the game service, then signs the
  /// player in. No guard: each call starts it again. Consent gate and OnCreate.
  void Init();
  /// Opens the game service's leaderboard screen. Menu and game-over panel.
  void ShowLeaderboard();
  /// Reports `score` (kills) to the leaderboard, ignoring the outcome, and
  /// saves it as the local best at once. The caller decides it is a new best.
  /// The first report on a data folder while running waits for the scene's
  /// name prompt (PlayerNamePrompt) to be answered, so it carries the name chosen.
  void SubmitScore(int score);
  /// Withdrawn consent: scores go nowhere from now on (the engine's default
  /// platform answers) and the leaderboard screen no longer opens. Init starts it again.
  void Stop();
  /// True between Init and Stop.
  bool Running() const { return running_; }

  /// Starts the service when consent ("key_coppa" >= 1) was given earlier.
  void OnCreate() override;

 private:
  void Authenticate();
  bool running_ = false;
};

}  // namespace holdout
