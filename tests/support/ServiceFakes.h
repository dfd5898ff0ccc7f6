#pragma once
// Recording fakes of the online services (one per platform header) and a
// fixture that installs them and builds the loading scene's manager with its
// three service components, as the application does. Every slot goes back
// to its null service when the test ends.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/Manager.h"
#include "content/scenes/Scenes.h"
#include "platform/ads.h"
#include "platform/analytics.h"
#include "platform/gameservices.h"
#include "platform/social.h"
#include "sdk/OfflineServices.h"
#include "services/AdsController.h"
#include "services/AnalyticsManager.h"
#include "services/ManagerServices.h"
#include "support/WorldFixture.h"

namespace testing_support {

/// Signs in with a scripted result; keeps every report. Callbacks run at once.
class RecordingSocial : public holdout::SocialPlatform {
 public:
  bool signInResult = true;
  bool reportResult = true;
  int authentications = 0;
  std::vector<std::pair<int64_t, std::string>> reports;  // score, board
  std::string name = "Player";         // the local user's name as last set
  std::vector<std::string> reportNames;  // the name each report went under
  void SetLocalUserName(const std::string& n) override { name = n; }
  void AuthenticateLocalUser(std::function<void(bool)> done) override {
    ++authentications;
    if (done) done(signInResult);
  }
  void ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) override {
    reports.emplace_back(score, board);
    reportNames.push_back(name);
    if (done) done(reportResult);
  }
};

/// Counts each step of starting the game service; activating it makes `social` the active platform.
class RecordingGameServices : public holdout::GameServices {
 public:
  explicit RecordingGameServices(std::shared_ptr<RecordingSocial> s) : social(std::move(s)) {}
  std::shared_ptr<RecordingSocial> social;
  std::vector<std::string> calls;  // "initialize", "debug", "activate", "show:<board>"
  void Initialize(const holdout::GameServicesConfig&) override { calls.push_back("initialize"); }
  void SetDebugLogging(bool on) override { calls.push_back(on ? "debug" : "nodebug"); }
  void Activate() override {
    calls.push_back("activate");
    holdout::SocialPlatforms::Install(social);
  }
  void ShowLeaderboard(const std::string& board) override { calls.push_back("show:" + board); }
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

class RecordingAnalytics : public holdout::AnalyticsService {
 public:
  struct Event {
    std::string id;
    std::optional<float> value;
  };
  int starts = 0;
  std::vector<Event> events;
  void Start() override { ++starts; }
  void DesignEvent(const std::string& id) override { events.push_back({id, std::nullopt}); }
  void DesignEvent(const std::string& id, float value) override { events.push_back({id, value}); }
};

/// An advert service whose readiness the test sets and whose notifications
/// the test raises (through Notifications()); every call is logged by name.
class ScriptedAds : public holdout::AdService {
 public:
  bool interstitialReady = false;
  bool rewardedAvailable = false;
  std::vector<std::string> calls;
  std::vector<std::string> adUnits;
  std::optional<bool> paused;
  void Initialize(const std::string& key, const std::vector<std::string>& units) override {
    calls.push_back("initialize:" + key);
    adUnits = units;
  }
  void ValidateIntegration() override { calls.push_back("validate"); }
  void SetAdaptersDebug(bool) override { calls.push_back("adapters-debug"); }
  void LoadBanner(holdout::BannerSize, holdout::BannerPosition, const std::string& placement) override {
    calls.push_back("load-banner:" + placement);
  }
  void DisplayBanner() override { calls.push_back("display-banner"); }
  void HideBanner() override { calls.push_back("hide-banner"); }
  void LoadInterstitial() override { calls.push_back("load-interstitial"); }
  bool IsInterstitialReady() override { return interstitialReady; }
  void ShowInterstitial(const std::string& placement) override { calls.push_back("show-interstitial:" + placement); }
  bool IsRewardedVideoAvailable() override { return rewardedAvailable; }
  void ShowRewardedVideo(const std::string& placement) override { calls.push_back("show-rewarded:" + placement); }
  void OnApplicationPause(bool p) override { paused = p; }
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

/// A world with the fakes installed; MakeManager builds the loading scene's
/// manager object (with the stored consent answer given, or none).
class ServicesFixture : public WorldFixture {
 protected:
  ServicesFixture() {
    holdout::Manager::ResetForTests();
    holdout::GameServicesSlot::Install(gameServices);
    holdout::AnalyticsSlot::Install(analytics);
    holdout::AdSlot::Install(ads);
  }
  ~ServicesFixture() override {
    holdout::Manager::ResetForTests();
    sdk::UninstallServices();
  }

  /// Stores `consent` under "key_coppa" (nothing when absent), then builds the
  /// manager object as the loading scene does, without its hop to the menu.
  holdout::Manager* MakeManager(std::optional<int> consent) {
    if (consent) world.Store().SetInt(holdout::Manager::COPPA_ALREADY_SHOWED, *consent);
    world.BuildNow([&] { content::BuildManagerObject(world); });
    manager = world.FindFirst<holdout::Manager>();
    manager->CancelCalls(&holdout::Manager::GoToGame);
    return manager;
  }
  holdout::AdsController& Ads() { return *manager->ads.Get(); }
  holdout::AnalyticsManager& Analytics() { return *manager->analyticsManager.Get(); }
  holdout::ManagerServices& Leaderboard() { return *manager->managerServices.Get(); }

  std::shared_ptr<RecordingSocial> social = std::make_shared<RecordingSocial>();
  std::shared_ptr<RecordingGameServices> gameServices = std::make_shared<RecordingGameServices>(social);
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<ScriptedAds> ads = std::make_shared<ScriptedAds>();
  holdout::Manager* manager = nullptr;
};

}  // namespace testing_support
