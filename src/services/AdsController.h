#pragma once
// The one component that talks to the advert service. After consent it
// starts the service, keeps a banner at the bottom of the screen, shows
// interstitials when the player leaves a game and rewarded videos for a
// continue, and turns the service's notifications into callbacks (each run
// at most once and dropped as soon as it has run) and three events.
// One advert of a kind is on screen at a time: a caller that asks while one
// shows waits for that one, so every caller's completion (and close) runs
// exactly once.
// Reached through Manager::ads; lives as long as the manager.
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
  /// Real seconds a rewarded video's close waits for its grant: services send
  /// the two in either order, so a close without a grant yet is held this
  /// long before the reward is given up.
  static constexpr float kLateRewardSeconds = 2.0f;

  /// Starts the advert service once; later calls do nothing. Consent gate and OnBegin.
  void Init();
  /// Withdrawn consent: the banner goes, the service's notifications are no
  /// longer heard, and interstitials and videos are never shown (their
  /// callers go on at once, as when none is ready). Init starts it again.
  void Stop();
  /// Shows an interstitial for `adPlacement`; `callback` (required) runs when
  /// it closes, or at once when none is ready. Asked while one is on screen,
  /// no second one is shown: `callback` runs when that one closes, after the
  /// callbacks of the earlier callers.
  void ShowInterstitial(const std::string& adPlacement, Action callback);
  /// Plays a rewarded video for `adPlacement`: `rewardedCallback` runs when the
  /// reward is granted, `rewardedCloseCallback` when it closes (either may be
  /// empty). A grant that follows the close is still honoured if it comes
  /// within kLateRewardSeconds; the close callback then runs after the reward,
  /// as in the other order, and without a grant it runs when that time is up.
  /// With no video available only the close callback runs, at once, then
  /// OnRewardedAvailabilityChange(false). Asked while a video is on screen (or
  /// its grant is awaited), no second one is played: this caller shares that
  /// video's outcome.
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
  /// Gives up a late reward once kLateRewardSeconds have passed. Engine only.
  void OnFrame() override;
  /// Tells the advert service the application paused or resumed.
  void OnApplicationPause(bool paused) override;
  /// Leaves the advert service's notifications.
  void OnDestroyed() override;

 private:
  void LoadBanner();
  void Unsubscribe();
  void LoadInterstitial();
  void SuscribeBannerEvents();
  void SuscribeInterstitialEvents();
  void SuscribeRewardedEvents();
  static void Write(const std::string& text);
  static void RunAll(std::vector<Action>& callbacks);
  /// Runs every waiting close callback of the rewarded video and forgets it.
  void FinishRewarded();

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
  // What one caller of the rewarded video on screen asked to run.
  struct RewardedCaller {
    Action rewardedCallback;
    Action rewardedCloseCallback;
  };
  // The callers waiting for the interstitial on screen, in the order they asked.
  std::vector<Action> interstitialCallbacks;
  // The callers of the rewarded video on screen (or closed, its grant awaited).
  std::vector<RewardedCaller> rewardedCallers;
  bool rewardGranted_ = false;  // the video on screen has granted its reward
  bool rewardedClosed_ = false;  // it has closed before its grant came
  float lateRewardWaited_ = 0;   // real seconds since that close
  bool initialized = false;
  // The service whose notifications we hear, kept alive until we leave them.
  AdService* subscribed_ = nullptr;
  std::shared_ptr<AdService> subscribedKeep_;
};

}  // namespace holdout
