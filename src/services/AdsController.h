#pragma once
// The one component that talks to the advert service. After consent it
// starts the service, keeps a banner at the bottom of the screen, shows
// interstitials when the player leaves a game and rewarded videos for a
// continue, and turns the service's notifications into callbacks (each held
// at most once and dropped as soon as it has run) and three events.
// Reached through Manager::ads; lives as long as the manager.
#include <functional>
#include <memory>
#include <string>

#include "platform/ads.h"
#include "platform/engine.h"

namespace holdout {

class AdsController : public Component<AdsController> {
 public:
  using Action = std::function<void()>;

  /// The application key given to the advert service (a build setting).
  static inline std::string appKey = "5e1f0c2a";
  static constexpr const char* INTERSTITIAL_GAME_OVER_PLACEMENT = "GAME_OVER";
  static constexpr const char* INTERSTITIAL_MENU_PLACEMENT = "GO_MENU";
  static constexpr const char* REWARDED_CONTINUE_PLACEMENT = "CONTINUE";
  static constexpr const char* bannerPlacement = "DefaultBanner";
  /// Prefix of every log line of the controller.
  static constexpr const char* kLogTag = "[HouseAds] - ";

  /// Raised when a banner has loaded and when it is shown again, with its
  /// height in screen pixels. Subscribe when enabled, unsubscribe when disabled.
  static inline Notification<float> BannerLoaded;
  /// Raised when the banner is hidden.
  static inline Notification<> BannerClosed;
  /// Raised on every availability change of rewarded videos, and with false
  /// when a show request finds none.
  Notification<bool> OnRewardedAvailabilityChange;

  /// Starts the advert service once; later calls do nothing. Consent gate and OnBegin.
  void Init();
  /// Shows an interstitial for `adPlacement`; `callback` (required) runs when
  /// it closes, or at once when none is ready.
  void ShowInterstitial(const std::string& adPlacement, Action callback);
  /// Plays a rewarded video for `adPlacement`: `rewardedCallback` runs when the
  /// reward is granted, `rewardedCloseCallback` when it closes (either may be
  /// empty). With no video available only the close callback runs, at once,
  /// then OnRewardedAvailabilityChange(false).
  void ShowRewarded(const std::string& adPlacement, Action rewardedCallback, Action rewardedCloseCallback);
  /// Shows the loaded banner again and raises BannerLoaded; nothing before a banner loaded.
  void ShowBanner();
  /// Hides the loaded banner and raises BannerClosed; nothing before a banner loaded.
  void HideBanner();
  /// The banner's height in screen pixels for `size` on this screen: the
  /// points of the size (smart: 50 when the screen's relevant side is at most
  /// 720 points, else 90) times dpi / 160. Any caller.
  static float GetHeightInPixels(BannerSize size);

  bool Initialized() const { return initialized; }
  bool BannerReady() const { return bannerReady; }
  /// True while a loaded banner is on screen (loaded and not hidden since).
  bool BannerShowing() const { return bannerReady && !bannerHidden_; }

  /// Starts the service when consent ("key_coppa" >= 1) was given earlier.
  void OnBegin() override;
  /// Tells the advert service the application paused or resumed.
  void OnApplicationPause(bool paused) override;
  /// Leaves the advert service's notifications.
  void OnDestroyed() override;

 private:
  void LoadBanner();
  void LoadInterstitial();
  void SuscribeBannerEvents();
  void SuscribeInterstitialEvents();
  void SuscribeRewardedEvents();
  static void Write(const std::string& text);
  static void Run(Action& callback);

  void HandleOnBannerAdLoadedEvent();
  void HandleOnBannerAdLoadFailedEvent(std::string error);
  void HandleOnInterstitialAdReadyEvent();
  void HandleOnInterstitialAdShowSucceededEvent();
  void HandleOnInterstitialAdClosedEvent();
  void HandleOnInterstitialAdLoadFailedEvent(std::string error);
  void HandleOnInterstitialAdShowFailedEvent(std::string error);
  void HandleOnRewardedVideoAvailabilityChangedEvent(bool available);
  void HandleOnRewardedVideoAdStartedEvent();
  void HandleOnRewardedVideoAdClosedEvent();
  void HandleOnRewardedVideoAdRewardedEvent(AdReward reward);
  void HandleOnRewardedVideoAdShowFailedEvent(std::string error);

  bool bannerReady = false;
  bool bannerHidden_ = false;  // HideBanner since the banner last loaded or showed
  BannerSize bannerSize = BannerSize::Smart;
  Action interstitialCallback;
  Action rewardedCallback;
  Action rewardedCloseCallback;
  bool initialized = false;
  // The service whose notifications we hear, kept alive until we leave them.
  AdService* subscribed_ = nullptr;
  std::shared_ptr<AdService> subscribedKeep_;
};

}  // namespace holdout
