#include "services/AdsController.h"

#include <algorithm>
#include <utility>

#include "app/Manager.h"

namespace holdout {

void AdsController::Write(const std::string& text) { Log::Info(kLogTag + text); }

// Runs stored callbacks once each, in order: the list is emptied first, so a
// callback that asks for another advert starts a new list.
void AdsController::RunAll(std::vector<Action>& callbacks) {
  std::vector<Action> run = std::move(callbacks);
  callbacks.clear();
  for (Action& callback : run)
    if (callback) callback();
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

void AdsController::Stop() {
  if (!initialized) return;
  HideBanner();
  Unsubscribe();
  bannerReady = false;
  initialized = false;
}

void AdsController::OnApplicationPause(bool paused) { AdSlot::Current().OnApplicationPause(paused); }

// The service outlives the controller (a test's world, an application quitting).
void AdsController::OnDestroyed() { Unsubscribe(); }

void AdsController::Unsubscribe() {
  if (subscribed_) {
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
  // One on screen already: this caller goes on when it closes. A service may
  // report ready while it shows, and a second show would leave the first
  // caller waiting for a close that is not its own.
  if (!interstitialCallbacks.empty()) {
    interstitialCallbacks.push_back(std::move(callback));
    return;
  }
  AdService& ads = AdSlot::Current();
  if (initialized && ads.IsInterstitialReady()) {
    interstitialCallbacks.push_back(std::move(callback));
    ads.ShowInterstitial(adPlacement);
  } else if (callback) {
    callback();
  }
}

void AdsController::HandleOnInterstitialAdReadyEvent() { Write("Interstitial ready!"); }

void AdsController::HandleOnInterstitialAdShowSucceededEvent() { Write("Interstitial show!"); }

void AdsController::HandleOnInterstitialAdClosedEvent() {
  LoadInterstitial();
  RunAll(interstitialCallbacks);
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
  RunAll(interstitialCallbacks);
}

// ---- rewarded video ----------------------------------------------------

void AdsController::ShowRewarded(const std::string& adPlacement, Action onRewarded, Action onClosed) {
  if (!rewardedCallers.empty()) {
    rewardedCallers.push_back({std::move(onRewarded), std::move(onClosed)});
    return;
  }
  AdService& ads = AdSlot::Current();
  if (initialized && ads.IsRewardedVideoAvailable()) {
    rewardedCallers.push_back({std::move(onRewarded), std::move(onClosed)});
    rewardGranted_ = rewardedClosed_ = false;
    lateRewardWaited_ = 0;
    ads.ShowRewardedVideo(adPlacement);
    return;
  }
  if (onClosed) onClosed();
  OnRewardedAvailabilityChange.Raise(false);
}

void AdsController::FinishRewarded() {
  std::vector<Action> closes;
  for (RewardedCaller& caller : rewardedCallers) closes.push_back(std::exchange(caller.rewardedCloseCallback, nullptr));
  rewardedCallers.clear();
  rewardGranted_ = rewardedClosed_ = false;
  RunAll(closes);
}

void AdsController::OnFrame() {
  if (!rewardedClosed_) return;
  lateRewardWaited_ += RealDeltaTime();
  if (lateRewardWaited_ >= kLateRewardSeconds) FinishRewarded();
}

void AdsController::HandleOnRewardedVideoAvailabilityChangedEvent(bool available) {
  Write(std::string("Rewarded video is now available: ") + (available ? "True" : "False"));
  OnRewardedAvailabilityChange.Raise(available);
}

void AdsController::HandleOnRewardedVideoAdStartedEvent() { Write("Rewarded video started!"); }

void AdsController::HandleOnRewardedVideoAdClosedEvent() {
  // Closed before its grant: the grant may still be on its way, and the
  // waiting screen should not go back to its panel and then continue.
  if (!rewardedCallers.empty()) {
    if (rewardGranted_) {
      FinishRewarded();
    } else {
      rewardedClosed_ = true;
      lateRewardWaited_ = 0;
    }
  }
  Write("Rewarded video closed!");
}

void AdsController::HandleOnRewardedVideoAdRewardedEvent(AdReward reward) {
  if (!rewardedCallers.empty() && !rewardGranted_) {
    rewardGranted_ = true;
    std::vector<Action> rewards;
    for (RewardedCaller& caller : rewardedCallers) rewards.push_back(std::exchange(caller.rewardedCallback, nullptr));
    RunAll(rewards);
    if (rewardedClosed_) FinishRewarded();
  }
  Write("Video Rewarded: " + std::to_string(reward.amount) + " " + reward.name);
}

void AdsController::HandleOnRewardedVideoAdShowFailedEvent(std::string error) {
  Write("Rewarded video failed showing!. Error: " + error);
  // As for interstitials: no close follows, so the waiting screens hear the
  // close now; a failed video earns nothing, so the rewards are dropped.
  FinishRewarded();
}

}  // namespace holdout
