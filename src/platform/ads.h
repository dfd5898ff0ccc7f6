#pragma once
// The advert service: banners, interstitials and rewarded videos. Every
// result comes back as one of the notifications below, raised on the main
// thread in a later frame than the call that caused it (never inside it).
#include <string>
#include <vector>

#include "engine/core/Notification.h"
#include "platform/ServiceSlot.h"

namespace holdout {

/// Banner sizes. Smart adapts its height to the screen (see AdsController).
enum class BannerSize { Smart, Standard, Large, Rectangle, Custom };
enum class BannerPosition { Bottom, Top };

/// What a rewarded video grants.
struct AdReward {
  std::string name;
  int amount = 0;
};

/// The service's notifications; the ad controller subscribes to them.
struct AdNotifications {
  eng::Notification<> bannerLoaded;
  eng::Notification<std::string> bannerLoadFailed;           ///< error description
  eng::Notification<> interstitialShown;
  eng::Notification<> interstitialClosed;
  eng::Notification<> interstitialReady;
  eng::Notification<std::string> interstitialLoadFailed;     ///< error description
  eng::Notification<std::string> interstitialShowFailed;     ///< error description
  eng::Notification<bool> rewardedAvailabilityChanged;       ///< available now
  eng::Notification<> rewardedStarted;
  eng::Notification<> rewardedClosed;
  eng::Notification<std::string> rewardedShowFailed;         ///< error description
  eng::Notification<AdReward> rewardedGranted;
};

class AdService {
 public:
  virtual ~AdService() = default;
  /// Starts the service with the application key and the ad units to load
  /// ("banner", "interstitial", "rewardedvideo"); it then loads rewarded
  /// videos by itself and reports their availability.
  virtual void Initialize(const std::string& appKey, const std::vector<std::string>& adUnits) = 0;
  /// Writes the service's integration check to the log.
  virtual void ValidateIntegration() = 0;
  /// Switches the ad sources' own diagnostic lines on or off.
  virtual void SetAdaptersDebug(bool on) = 0;
  /// Loads a banner; bannerLoaded (then it shows at `position`) or bannerLoadFailed follows.
  virtual void LoadBanner(BannerSize size, BannerPosition position, const std::string& placement) = 0;
  /// Shows the loaded banner again / hides it.
  virtual void DisplayBanner() = 0;
  virtual void HideBanner() = 0;
  /// Loads an interstitial; interstitialReady or interstitialLoadFailed follows.
  virtual void LoadInterstitial() = 0;
  /// True when an interstitial can be shown now.
  virtual bool IsInterstitialReady() = 0;
  /// Shows the loaded interstitial; shown then closed follow (or show failed).
  virtual void ShowInterstitial(const std::string& placement) = 0;
  /// True when a rewarded video can be shown now.
  virtual bool IsRewardedVideoAvailable() = 0;
  /// Plays a rewarded video; started, then granted and closed (either order), or show failed.
  virtual void ShowRewardedVideo(const std::string& placement) = 0;
  /// The application went to the background (true) or came back (false).
  virtual void OnApplicationPause(bool paused) = 0;

  AdNotifications& Notifications() { return notifications_; }

 protected:
  AdNotifications notifications_;
};

/// No advert service: nothing loads, nothing is ever ready.
class NullAdService : public AdService {
 public:
  void Initialize(const std::string&, const std::vector<std::string>&) override {}
  void ValidateIntegration() override {}
  void SetAdaptersDebug(bool) override {}
  void LoadBanner(BannerSize, BannerPosition, const std::string&) override {}
  void DisplayBanner() override {}
  void HideBanner() override {}
  void LoadInterstitial() override {}
  bool IsInterstitialReady() override { return false; }
  void ShowInterstitial(const std::string&) override {}
  bool IsRewardedVideoAvailable() override { return false; }
  void ShowRewardedVideo(const std::string&) override {}
  void OnApplicationPause(bool) override {}
};

using AdSlot = ServiceSlot<AdService, NullAdService>;

}  // namespace holdout
