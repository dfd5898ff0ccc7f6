#include "sdk/ads/HouseAds.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/backend/LinkOpener.h"
#include "engine/core/Log.h"
#include "sdk/host/OverlayArt.h"

namespace sdk {
namespace {
constexpr const char* kTag = "[HouseAds] ";
// Games the adverts promote, in turn.
constexpr HouseGame kGames[] = {
    {"NIGHTFALL CONVOY", "Drive the last truck out before dark", "market://details?id=com.holdout.nightfallconvoy"},
    {"DEADWOOD LIGHTHOUSE", "Keep the lamp lit. Keep them off the rocks",
     "market://details?id=com.holdout.deadwoodlighthouse"},
    {"ASHFIELD RADIO", "One tower. One signal. Hold the frequency", "market://details?id=com.holdout.ashfieldradio"},
};
constexpr int kGameCount = static_cast<int>(std::size(kGames));
}  // namespace

HouseAds::HouseAds(HouseAdsSettings settings)
    : settings_(settings), random_(settings.seed) {
  settings_.fill = std::clamp(settings_.fill, 0.0, 1.0);
  settings_.loadSeconds = std::max(0.0, settings_.loadSeconds);
  if (!(settings_.interstitialGap >= 0)) settings_.interstitialGap = 0;
}

bool HouseAds::Fills() {
  // The two ends are settled without a draw, so only fractional fills advance the seeded sequence.
  if (settings_.fill >= 1) return true;
  if (settings_.fill <= 0) return false;
  return std::uniform_real_distribution<double>(0, 1)(random_) < settings_.fill;
}

void HouseAds::Post(std::function<void(HouseAds&)> work, double delay) {
  // The host may still hold this work when the adverts are gone; the lock then fails and the work
  // is dropped. While it runs, the lock keeps the object alive.
  ServiceHost::Current().Post(
      [weak = weak_from_this(), work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
      },
      delay);
}

double HouseAds::Now() const {
  if (settings_.clock) return settings_.clock() - kStampEpoch;
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count() - kStampEpoch;
}

double HouseAds::SecondsSince(const char* key, double now) {
  eng::KeyValueStore& store = eng::World::Get().Store();
  const double stamp = store.GetInt(key, 0);
  if (stamp <= now) return now - stamp;
  store.SetInt(key, static_cast<int>(std::floor(now)));
  return 0;
}

double HouseAds::InterstitialCappedFor() {
  if (!initialized_) return 0;
  const double now = Now();
  eng::KeyValueStore& store = eng::World::Get().Store();
  double wait = std::max(0.0, kFreshInstallGrace - SecondsSince(kFirstPlayKey, now));
  if (store.HasKey(kLastInterstitialKey))
    wait = std::max(wait, settings_.interstitialGap - SecondsSince(kLastInterstitialKey, now));
  return wait;
}

bool HouseAds::IsInterstitialReady() {
  if (!interstitialReady_ || showing_ != AdShowing::None) return false;
  if (double wait = InterstitialCappedFor(); wait > 0) {
    char line[96];
    std::snprintf(line, sizeof line, "interstitial capped: the next may show in %.0f s", std::ceil(wait));
    eng::Log::Info(std::string(kTag) + line);
    return false;
  }
  return true;
}

// The counter only goes up, and the remainder picks the game: with three games, 4 gives index 1,
// DEADWOOD LIGHTHOUSE.
const HouseGame& HouseAds::Featured() const { return kGames[featured_ % kGameCount]; }

void HouseAds::Initialize(const std::string& appKey, const std::vector<std::string>& adUnits) {
  if (initialized_) return;
  initialized_ = true;
  // The adverts start only once the player consented: the first play is stamped from here.
  eng::KeyValueStore& store = eng::World::Get().Store();
  if (!store.HasKey(kFirstPlayKey)) {
    store.SetInt(kFirstPlayKey, static_cast<int>(std::floor(Now())));
    store.Commit();
  }
  ServiceHost::Current().AddOverlay(weak_from_this());
  char figures[128];
  std::snprintf(figures, sizeof figures, ": fill %.2f, loads take %.2f s, interstitials %.0f s apart", settings_.fill,
                settings_.loadSeconds, settings_.interstitialGap);
  eng::Log::Info(std::string(kTag) + "started for app " + appKey + figures);
  if (std::find(adUnits.begin(), adUnits.end(), "rewardedvideo") != adUnits.end()) LoadRewarded();
}

void HouseAds::ValidateIntegration() {
  eng::Log::Info(std::string(kTag) + "integration: house adverts, drawn in the game; nothing to validate");
}

// The pointer to member lets one routine serve all three kinds of advert, each with its own flag.
// A request made while that kind is loading is dropped without a notification.
void HouseAds::Load(bool HouseAds::*loading, std::function<void(HouseAds&)> filled,
                    std::function<void(HouseAds&)> unfilled) {
  if (this->*loading) return;
  this->*loading = true;
  // The outcome is drawn now because the delay depends on it: with loadSeconds 0.2, a filled load
  // answers after 0.2 s and an unfilled one after 1 s.
  const bool fills = Fills();
  Post(
      [loading, fills, filled = std::move(filled), unfilled = std::move(unfilled)](HouseAds& ads) {
        // Cleared before the callback, so that a listener can start the next load from inside it.
        ads.*loading = false;
        (fills ? filled : unfilled)(ads);
      },
      fills ? settings_.loadSeconds : std::max(1.0, settings_.loadSeconds));
}

void HouseAds::LoadBanner(holdout::BannerSize, holdout::BannerPosition, const std::string&) {
  Load(
      &HouseAds::bannerLoading_,
      [](HouseAds& ads) {
        // A filled banner appears without a DisplayBanner call; DisplayBanner is for bringing it
        // back after HideBanner.
        ads.bannerLoaded_ = ads.bannerVisible_ = true;
        ads.notifications_.bannerLoaded.Raise();
      },
      [](HouseAds& ads) { ads.notifications_.bannerLoadFailed.Raise("no fill"); });
}

void HouseAds::LoadInterstitial() {
  if (interstitialReady_) return;
  Load(
      &HouseAds::interstitialLoading_,
      [](HouseAds& ads) {
        ads.interstitialReady_ = true;
        ads.notifications_.interstitialReady.Raise();
      },
      [](HouseAds& ads) { ads.notifications_.interstitialLoadFailed.Raise("no fill"); });
}

void HouseAds::LoadRewarded() {
  if (rewardedReady_) return;
  // Videos load by themselves: an unfilled one is tried again 5 s later.
  Load(
      &HouseAds::rewardedLoading_,
      [](HouseAds& ads) {
        ads.rewardedReady_ = true;
        ads.notifications_.rewardedAvailabilityChanged.Raise(true);
      },
      [](HouseAds& ads) { ads.Post([](HouseAds& again) { again.LoadRewarded(); }, 5.0); });
}

void HouseAds::ShowInterstitial(const std::string& placement) {
  if (!IsInterstitialReady()) {
    Post([](HouseAds& ads) { ads.notifications_.interstitialShowFailed.Raise("no interstitial loaded"); });
    return;
  }
  interstitialReady_ = false;
  eng::World::Get().Store().SetInt(kLastInterstitialKey, static_cast<int>(std::floor(Now())));
  eng::World::Get().Store().Commit();
  showing_ = AdShowing::Interstitial;
  shownFor_ = 0;
  placement_ = placement;
  ++featured_;
  if (debug_) eng::Log::Info(std::string(kTag) + "interstitial for " + placement);
  Post([](HouseAds& ads) { ads.notifications_.interstitialShown.Raise(); });
}

void HouseAds::ShowRewardedVideo(const std::string& placement) {
  if (!IsRewardedVideoAvailable()) {
    Post([](HouseAds& ads) { ads.notifications_.rewardedShowFailed.Raise("no video available"); });
    return;
  }
  rewardedReady_ = false;
  showing_ = AdShowing::Rewarded;
  shownFor_ = 0;
  placement_ = placement;
  ++featured_;
  if (debug_) eng::Log::Info(std::string(kTag) + "rewarded video for " + placement);
  // Both notifications travel in one piece of work, which fixes their order.
  Post([](HouseAds& ads) {
    ads.notifications_.rewardedAvailabilityChanged.Raise(false);
    ads.notifications_.rewardedStarted.Raise();
  });
}

// Shared by Close, Update and Draw, so the button looks active exactly when it works.
bool HouseAds::CloseActive() const {
  return showing_ == AdShowing::Rewarded ||
         (showing_ == AdShowing::Interstitial && shownFor_ >= kInterstitialCloseAfter);
}

bool HouseAds::Close() {
  if (!CloseActive()) return false;
  if (showing_ == AdShowing::Interstitial) {
    // Unlike a rewarded video, a closed interstitial starts no new load; the next waits for
    // LoadInterstitial.
    showing_ = AdShowing::None;
    Post([](HouseAds& ads) { ads.notifications_.interstitialClosed.Raise(); });
  } else {
    Finish(false);
  }
  return true;
}

void HouseAds::Finish(bool granted) {
  showing_ = AdShowing::None;
  Post([granted](HouseAds& ads) {
    // The reward is raised before the close, so a listener already knows at the close whether it
    // was earned.
    if (granted) ads.notifications_.rewardedGranted.Raise(holdout::AdReward{"Continue", 1});
    ads.notifications_.rewardedClosed.Raise();
  });
  LoadRewarded();
}

void HouseAds::OpenStorePage() {
  const HouseGame& game = Featured();
  eng::Log::Info(std::string(kTag) + game.title + ": opening " + game.storeLink);
  // The opener refuses any scheme but the store and web ones.
  eng::LinkOpener::Of(eng::World::Get()).Open(game.storeLink);
}

void HouseAds::FollowBannerTouches() {
  if (!bannerVisible_ || showing_ != AdShowing::None) {
    bannerPress_ = -1;
    return;
  }
  eng::World& world = eng::World::Get();
  const float w = static_cast<float>(world.GetScreen().width), h = static_cast<float>(world.GetScreen().height);
  const eng::Rect button = BannerPlayButton(BannerStrip(w, h));
  for (const eng::Touch& touch : world.GetInput().AllTouches()) {
    const eng::Vec2 p = art::EventPoint(touch.position, h);
    const bool on = art::Inside(button, p.x, p.y);
    if (touch.phase == eng::TouchPhase::Began && on) bannerPress_ = touch.id;
    if (touch.id != bannerPress_) continue;
    if (touch.phase == eng::TouchPhase::Ended) {
      bannerPress_ = -1;
      if (on) OpenStorePage();
    } else if (touch.phase == eng::TouchPhase::Cancelled) {
      bannerPress_ = -1;
    }
  }
}

void HouseAds::Update(float realDt) {
  FollowBannerTouches();
  if (paused_ || showing_ == AdShowing::None) return;
  shownFor_ += realDt;
  if (showing_ == AdShowing::Rewarded && shownFor_ >= kRewardedSeconds) Finish(true);
  else if (showing_ == AdShowing::Interstitial && settings_.autoClose && CloseActive()) Close();
}

}  // namespace sdk
