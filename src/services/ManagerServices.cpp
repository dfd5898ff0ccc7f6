#include "services/ManagerServices.h"

#include "app/Manager.h"
#include "app/SettingsManager.h"
#include "platform/gameservices.h"
#include "platform/social.h"
#include "ui/settings/PlayerNamePrompt.h"

namespace holdout {

void ManagerServices::OnCreate() {
  if (Store().GetInt(Manager::COPPA_ALREADY_SHOWED, -1) >= 1) Init();
}

void ManagerServices::Init() {
  GameServicesConfig config;  // every value at its default
  GameServices& services = GameServicesSlot::Current();
  services.Initialize(config);
  services.SetDebugLogging(true);
  services.Activate();
  running_ = true;
  Authenticate();
}

void ManagerServices::Stop() {
  SocialPlatforms::Install(nullptr);
  running_ = false;
}

void ManagerServices::Authenticate() {
  SocialPlatforms::Current().AuthenticateLocalUser(
      [](bool success) { Log::Info(std::string("Login: ") + (success ? "True" : "False")); });
}

void ManagerServices::ShowLeaderboard() {
  if (running_) GameServicesSlot::Current().ShowLeaderboard(leaderboardId);
}

void ManagerServices::SubmitScore(int score) {
  auto report = [score] { SocialPlatforms::Current().ReportScore(score, leaderboardId, [](bool) {}); };
  PlayerNamePrompt* prompt = running_ && askPlayerName && PlayerNamePrompt::Due() ? Engine().FindFirst<PlayerNamePrompt>() : nullptr;
  if (prompt) prompt->Ask(report);
  else report();
  SettingsManager::SaveMaxScore(score);
}

}  // namespace holdout
