#include "services/ManagerServices.h"

#include "app/SettingsManager.h"

namespace holdout {

void ManagerServices::SubmitScore(int score) {
  Log::Info("[Leaderboard] submit " + std::to_string(score));
  SettingsManager::SaveMaxScore(score);
}

}  // namespace holdout
