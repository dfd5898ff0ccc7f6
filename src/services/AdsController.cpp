/*
 * Requests and shows banner, interstitial and rewarded adverts through the current ad service, and
 * turns the service's notifications into callbacks and events for the rest of the game. Init
 * subscribes the handlers and then makes the first banner and interstitial requests. A show call
 * stores its callbacks before it asks the service for the advert, and the handlers run or drop
 * them when the outcome arrives. OnDestroyed removes the handlers from the same service that Init
 * subscribed to.
 */
#include "services/AdsController.h"

#include <algorithm>

#include "app/Manager.h"

namespace holdout {

void AdsController::Write(const std::string& text) { Log::Info(kLogTag + text); }

// Runs a stored callback once: the slot is emptied first, so a callback that
// asks for another advert can store a new one.
void AdsController::Run(Action& callback) {
  Action run = std::move(callback);
  // A move alone need not leave the source empty, so the slot is cleared explicitly. A second
  // event for the same advert then finds nothing to run.
  callback = nullptr;
  if (run) run();
}

void AdsController::OnBegin() {
  // A missing entry reads as -1, so neither it nor a stored 0 starts the adverts; they then wait
  // for a call to Init from elsewhere.
  if (Store().GetInt(Manager::COPPA_ALREADY_SHOWED, -1) >= 1) Init();
}

void AdsController::Init() {
  // A repeated call stops here, before it could add each handler a second time.
  if (initialized) return;
  AdService& ads = AdSlot::Current();
  ads.Initialize(appKey, {"banner", "interstitial", "rewardedvideo"});
  ads.ValidateIntegration();
  ads.SetAdaptersDebug(true);
  // Must be set before the Suscribe calls, which reach the notifications through it. The loads
  // come after them, so even a result reported during a load call finds its handler.
  subscribed_ = &ads;
  // Held beside the plain pointer and released in OnDestroyed only after the handlers are gone.
  subscribedKeep_ = AdSlot::Installed();
  SuscribeBannerEvents();
  SuscribeInterstitialEvents();
  SuscribeRewardedEvents();
  LoadBanner();
  LoadInterstitial();
  initialized = true;
}

void AdsController::OnApplicationPause(bool paused) { AdSlot::Current().OnApplicationPause(paused); }

void AdsController::OnDestroyed() {
  // The service outlives the controller (a test's world, an application quitting).
  if (subscribed_) {
    // Uses the remembered service, not AdSlot::Current(), which would miss the handlers if another
    // service were installed by now. A notification added in a Suscribe method needs its
    // RemoveOwner here, or the service would keep a handler for a destroyed object. When Init
    // never ran there is nothing to remove.
    AdNotifications& n = subscribed_->Notifications();
    n.bannerLoaded.RemoveOwner(this), n.bannerLoadFailed.RemoveOwner(this);
    n.interstitialShown.RemoveOwner(this), n.interstitialClosed.RemoveOwner(this);
    n.interstitialReady.RemoveOwner(this), n.interstitialLoadFailed.RemoveOwner(this);
    n.interstitialShowFailed.RemoveOwner(this), n.rewardedAvailabilityChanged.RemoveOwner(this);
    n.rewardedStarted.RemoveOwner(this), n.rewardedClosed.RemoveOwner(this);
    n.rewardedShowFailed.RemoveOwner(this), n.rewardedGranted.RemoveOwner(this);
  }
  subscribed_ = nullptr;
  subscribedKeep_.reset();
}

void AdsController::SuscribeBannerEvents() {
  AdNotifications& n = subscribed_->Notifications();
  n.bannerLoaded.Add(this, &AdsController::HandleOnBannerAdLoadedEvent);
  n.bannerLoadFailed.Add(this, &AdsController::HandleOnBannerAdLoadFailedEvent);
}

void AdsController::SuscribeInterstitialEvents() {
  AdNotifications& n = subscribed_->Notifications();
  n.interstitialShown.Add(this, &AdsController::HandleOnInterstitialAdShowSucceededEvent);
  n.interstitialClosed.Add(this, &AdsController::HandleOnInterstitialAdClosedEvent);
  n.interstitialReady.Add(this, &AdsController::HandleOnInterstitialAdReadyEvent);
  n.interstitialLoadFailed.Add(this, &AdsController::HandleOnInterstitialAdLoadFailedEvent);
  n.interstitialShowFailed.Add(this, &AdsController::HandleOnInterstitialAdShowFailedEvent);
}

void AdsController::SuscribeRewardedEvents() {
  AdNotifications& n = subscribed_->Notifications();
  n.rewardedAvailabilityChanged.Add(this, &AdsController::HandleOnRewardedVideoAvailabilityChangedEvent);
  n.rewardedStarted.Add(this, &AdsController::HandleOnRewardedVideoAdStartedEvent);
  n.rewardedClosed.Add(this, &AdsController::HandleOnRewardedVideoAdClosedEvent);
  n.rewardedShowFailed.Add(this, &AdsController::HandleOnRewardedVideoAdShowFailedEvent);
  n.rewardedGranted.Add(this, &AdsController::HandleOnRewardedVideoAdRewardedEvent);
}

// ---- banner ------------------------------------------------------------

void AdsController::LoadBanner() {
  bannerSize = BannerSize::Smart;
  AdSlot::Current().LoadBanner(bannerSize, BannerPosition::Bottom, bannerPlacement);
}

void AdsController::HandleOnBannerAdLoadedEvent() {
  Write("Banner loaded!");
  // Opens ShowBanner and HideBanner, which do nothing until a first banner has loaded.
  bannerReady = true;
  bannerHidden_ = false;
  BannerLoaded.Raise(GetHeightInPixels(bannerSize));
}

void AdsController::HandleOnBannerAdLoadFailedEvent(std::string error) {
  Write("Banner failed loading! Error: " + error);
  // Queued with a delay instead of requested here, so this handler returns before the next
  // attempt.
  CallAfter(&AdsController::LoadBanner, 10.0f);
}

void AdsController::ShowBanner() {
  if (!bannerReady) return;
  AdSlot::Current().DisplayBanner();
  bannerHidden_ = false;
  bannerSize = BannerSize::Smart;
  // Raised again although nothing new was loaded: HideBanner told listeners the banner was gone,
  // so they need its height once more.
  BannerLoaded.Raise(GetHeightInPixels(bannerSize));
}

void AdsController::HideBanner() {
  if (!bannerReady) return;
  AdSlot::Current().HideBanner();
  bannerHidden_ = true;
  BannerClosed.Raise();
}

float AdsController::GetHeightInPixels(BannerSize size) {
  const eng::Screen& screen = ScreenInfo();
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  // A landscape application measures the short side, any other the long one.
  const bool landscape = screen.rotatesToLandscapeLeft || screen.rotatesToLandscapeRight;
  const float side = landscape ? std::min(w, h) : std::max(w, h);
  // Pixels per point, 1 at 160 dpi. It scales both the size test and the result, so a reported dpi
  // of 0 gives a height of 0.
  const float k = screen.dpi / 160.0f;
  float points = 50;
  switch (size) {
    // The banner is 90 points high once the measured side exceeds 720 points, else 50. In
    // landscape, 1920 x 1080 at 320 dpi has k = 2, and 1440 >= 1080 gives 50 points or 100 pixels;
    // 1280 x 800 at 160 dpi has k = 1, and 720 < 800 gives 90 pixels.
    case BannerSize::Smart: points = k * 720.0f >= side ? 50.0f : 90.0f; break;
    case BannerSize::Standard: points = 50; break;
    case BannerSize::Large: points = 90; break;
    case BannerSize::Rectangle: points = 250; break;
    case BannerSize::Custom: points = 50; break;
  }
  return k * points;
}

// ---- interstitial ------------------------------------------------------

void AdsController::LoadInterstitial() { AdSlot::Current().LoadInterstitial(); }

void AdsController::ShowInterstitial(const std::string& adPlacement, Action callback) {
  AdService& ads = AdSlot::Current();
  if (ads.IsInterstitialReady()) {
    // Stored before the show, so a close or failure reported during that call already finds it.
    interstitialCallback = std::move(callback);
    ads.ShowInterstitial(adPlacement);
  } else if (callback) {
    // With no advert ready the caller goes on at once, so code waiting on the callback is not held
    // up.
    callback();
  }
}

void AdsController::HandleOnInterstitialAdReadyEvent() { Write("Interstitial ready!"); }

void AdsController::HandleOnInterstitialAdShowSucceededEvent() { Write("Interstitial show!"); }

void AdsController::HandleOnInterstitialAdClosedEvent() {
  // The shown advert is used up, so the next one is requested before the callback runs, which may
  // itself ask for another.
  LoadInterstitial();
  Run(interstitialCallback);
  Write("Interstitial closed!");
}

void AdsController::HandleOnInterstitialAdLoadFailedEvent(std::string error) {
  LoadInterstitial();
  Write("Interstitial failed loading. Error: " + error);
}

void AdsController::HandleOnInterstitialAdShowFailedEvent(std::string error) {
  Write("Interstitial failed showing. Error: " + error);
  // No close follows a failed show: the waiting screen goes on now, and a
  // stray close later finds no callback. The failed advert is spent, so the
  // next one is requested as after a close.
  LoadInterstitial();
  Run(interstitialCallback);
}

// ---- rewarded video ----------------------------------------------------

void AdsController::ShowRewarded(const std::string& adPlacement, Action onRewarded, Action onClosed) {
  AdService& ads = AdSlot::Current();
  if (ads.IsRewardedVideoAvailable()) {
    // The two callbacks wait in separate slots because the reward and the close arrive as separate
    // notifications; a video closed early can bring the second without the first.
    rewardedCallback = std::move(onRewarded);
    rewardedCloseCallback = std::move(onClosed);
    ads.ShowRewardedVideo(adPlacement);
    return;
  }
  // Without a video the caller hears only the close and the reward callback is discarded.
  // Listeners are then told that none is available, after the caller has gone on.
  if (onClosed) onClosed();
  OnRewardedAvailabilityChange.Raise(false);
}

void AdsController::HandleOnRewardedVideoAvailabilityChangedEvent(bool available) {
  Write(std::string("Rewarded video is now available: ") + (available ? "True" : "False"));
  OnRewardedAvailabilityChange.Raise(available);
}

void AdsController::HandleOnRewardedVideoAdStartedEvent() { Write("Rewarded video started!"); }

void AdsController::HandleOnRewardedVideoAdClosedEvent() {
  // Leaves the reward callback in its slot, so a grant that arrives after the close still runs it.
  // The next shown video replaces both.
  Run(rewardedCloseCallback);
  Write("Rewarded video closed!");
}

void AdsController::HandleOnRewardedVideoAdRewardedEvent(AdReward reward) {
  // The callback takes no arguments: the amount and name reported by the service are only logged,
  // and what the player receives is up to the code that called ShowRewarded.
  Run(rewardedCallback);
  Write("Video Rewarded: " + std::to_string(reward.amount) + " " + reward.name);
}

void AdsController::HandleOnRewardedVideoAdShowFailedEvent(std::string error) {
  Write("Rewarded video failed showing!. Error: " + error);
  // As for interstitials: no close follows, so the waiting screen hears the
  // close now; a failed video earns nothing, so the reward is dropped.
  rewardedCallback = nullptr;
  Run(rewardedCloseCallback);
}

}  // namespace holdout
