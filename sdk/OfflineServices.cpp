#include "sdk/OfflineServices.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "platform/playername.h"
#include "platform/remoteconfig.h"
#include "sdk/analytics/LocalAnalytics.h"
#include "sdk/leaderboard/LocalLeaderboard.h"
#include "sdk/privacy/LocalPlayerData.h"
#include "sdk/remoteconfig/LocalRemoteConfig.h"

namespace sdk {
namespace {

// A variable set to an empty string counts as unset, so an empty HOLDOUT_AD_FILL gives the default
// without a warning.
std::optional<std::string> Env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

// A number from the environment within [lo, hi], or nothing (a bad one is logged).
std::optional<double> EnvNumber(const char* name, double lo, double hi) {
  auto text = Env(name);
  if (!text) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(text->c_str(), &end);
  // Catches text with no number, trailing characters as in "0.5x", and the "nan" and "inf" that
  // strtod accepts; nan would slip through both range comparisons.
  if (end == text->c_str() || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) {
    eng::Log::Warning(std::string(name) + " takes a number from " + std::to_string(lo) + " to " +
                      std::to_string(hi) + ", not '" + *text + "'; using the default");
    return std::nullopt;
  }
  return v;
}

// Names are shown on the board and sent to the services: the name rules
// (platform/playername.h), "Player" when nothing usable is left.
std::string CleanName(const std::string& name) {
  std::string kept = holdout::CleanPlayerName(name);
  return kept.empty() ? holdout::DEFAULT_PLAYER_NAME : kept;
}

}  // namespace

OfflineSettings ResolveSettings(const std::filesystem::path& dataFolder, std::optional<std::string> playerName,
                                std::optional<double> adFill, std::optional<double> adLoadSeconds) {
  OfflineSettings s;
  s.dataFolder = dataFolder;
  s.playerName = CleanName(playerName ? *playerName : Env("HOLDOUT_PLAYER_NAME").value_or("Player"));
  s.ads.fill = adFill ? *adFill : EnvNumber("HOLDOUT_AD_FILL", 0, 1).value_or(1.0);
  s.ads.loadSeconds = adLoadSeconds ? *adLoadSeconds : EnvNumber("HOLDOUT_AD_LOAD_SECONDS", 0, 3600).value_or(1.0);
  return s;
}

OfflineServices InstallOfflineServices(const OfflineSettings& settings) {
  OfflineServices s;
  s.leaderboard = std::make_shared<LocalLeaderboard>(settings.dataFolder, settings.playerName);
  s.analytics = std::make_shared<LocalAnalytics>(settings.dataFolder);
  s.ads = std::make_shared<HouseAds>(settings.ads);
  s.remoteConfig = std::make_shared<LocalRemoteConfig>();
  holdout::GameServicesSlot::Install(s.leaderboard);
  holdout::AnalyticsSlot::Install(s.analytics);
  holdout::AdSlot::Install(s.ads);
  holdout::RemoteConfigSlot::Install(s.remoteConfig);
  s.playerData = std::make_shared<LocalPlayerData>(settings.dataFolder);
  holdout::PlayerDataSlot::Install(s.playerData);
  return s;
}

void UninstallServices() {
  holdout::GameServicesSlot::Install(nullptr);
  holdout::SocialPlatforms::Install(nullptr);
  holdout::AnalyticsSlot::Install(nullptr);
  holdout::AdSlot::Install(nullptr);
  holdout::RemoteConfigSlot::Install(nullptr);
  holdout::PlayerDataSlot::Install(nullptr);
}

}  // namespace sdk
