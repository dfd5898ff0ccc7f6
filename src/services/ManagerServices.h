#pragma once
// Leaderboard service: reports a game's kills and keeps the local best.
#include "platform/engine.h"

namespace holdout {

class ManagerServices : public Component<ManagerServices> {
 public:
  /// Reports the score to the leaderboard and saves it as the local best.
  void SubmitScore(int score);
};

}  // namespace holdout
