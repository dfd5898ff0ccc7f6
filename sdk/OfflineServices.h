#pragma once
// Installs the offline stand-ins as the game's services: the local
// leaderboard (game service and, once activated, social platform), the
// analytics event log, the house adverts and the remote configuration.
// They work with nothing configured; every setting has a default.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "sdk/ads/HouseAds.h"

namespace sdk {

class LocalLeaderboard;
class LocalAnalytics;
class LocalRemoteConfig;
class LocalPlayerData;

struct OfflineSettings {
  std::filesystem::path dataFolder;  ///< services.db and analytics.jsonl go here (memory only when empty)
  std::string playerName;            ///< the leaderboard name
  HouseAdsSettings ads;
};

/// The settings: each one given on the command line (a value set here) wins,
/// else the environment (HOLDOUT_PLAYER_NAME, HOLDOUT_AD_FILL 0..1,
/// HOLDOUT_AD_LOAD_SECONDS >= 0; a bad value is logged and ignored), else
/// the default ("Player", never the OS user's name; fill 1; 1 s loads).
OfflineSettings ResolveSettings(const std::filesystem::path& dataFolder, std::optional<std::string> playerName,
                                std::optional<double> adFill, std::optional<double> adLoadSeconds);

/// The stand-ins installed, for the app and tests to reach.
struct OfflineServices {
  std::shared_ptr<LocalLeaderboard> leaderboard;
  std::shared_ptr<LocalAnalytics> analytics;
  std::shared_ptr<HouseAds> ads;
  std::shared_ptr<LocalRemoteConfig> remoteConfig;
  std::shared_ptr<LocalPlayerData> playerData;
};

/// Makes the stand-ins and installs them in the service slots. Main thread.
OfflineServices InstallOfflineServices(const OfflineSettings& settings);
/// Puts every slot back to its null service (tests).
void UninstallServices();

}  // namespace sdk
