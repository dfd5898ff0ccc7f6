#pragma once
// The advert stand-in: house adverts for the publisher's other games, drawn
// by the game itself over the picture pass.
//  - Banner: a strip along the bottom whose height follows the controller's
//    smart-banner rule at the screen's dpi. A tap on its PLAY button opens
//    the featured game's store page (through the world's link opener).
//  - Interstitial: a full-screen card; its close button (or Escape) works
//    after 2 s; its PLAY FREE button opens the store page and the card stays.
//  - Rewarded video: a 5 s animated card with a countdown; the reward is
//    granted when it ends (then it closes); closing early grants nothing.
// Each load takes `loadSeconds` and fills with probability `fill` (a failed
// load reports "no fill" after at least a second, so instant retries do not
// spin). Rewarded videos load by themselves after Initialize. Every
// notification is raised through the ServiceHost: on the main thread, in a
// later frame than the call that caused it. Timers run on real time; with
// `autoClose` (headless runs, where nobody clicks) an interstitial closes
// itself as soon as its close button works.
//
// Interstitials are capped as ad networks' frequency caps cap them: none in
// the first kFreshInstallGrace seconds after the adverts first started on
// this data (a fresh install, once the player consented), then at most one
// every `interstitialGap` seconds. While capped a loaded interstitial is
// simply not ready, so a request is not filled and the caller goes on at
// once. Both times are wall-clock seconds kept in the settings store (keys
// kFirstPlayKey and kLastInterstitialKey), written only once the adverts
// have started, so they hold across launches.
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "engine/ui/Pictures.h"
#include "platform/ads.h"
#include "sdk/host/ServiceHost.h"

namespace sdk {

struct HouseAdsSettings {
  double fill = 1.0;         ///< 0..1, chance that a load fills
  double loadSeconds = 1.0;  ///< real seconds a load takes
  bool autoClose = false;    ///< close interstitials by themselves (no player to click)
  uint64_t seed = 1;         ///< fill draws
  double interstitialGap = 120;  ///< seconds from one interstitial to the next, at least
  /// Wall-clock seconds (any fixed epoch) for the interstitial cap; empty: the system clock.
  std::function<double()> clock;
};

/// What is on screen, for tests and the painter.
enum class AdShowing { None, Interstitial, Rewarded };

/// One of the publisher's other games, as the adverts present it.
struct HouseGame {
  const char* title;
  const char* tagline;
  const char* storeLink;  ///< the advertiser's store page
};

class HouseAds : public holdout::AdService, public Overlay, public std::enable_shared_from_this<HouseAds> {
 public:
  static constexpr float kInterstitialCloseAfter = 2.0f;
  static constexpr float kRewardedSeconds = 5.0f;
  /// Seconds after the adverts first start on a data folder with no interstitial.
  static constexpr double kFreshInstallGrace = 180;
  /// Settings-store keys: when the adverts first started, when the last interstitial showed
  /// (whole seconds since kStampEpoch on the settings clock).
  static constexpr const char* kFirstPlayKey = "adsFirstPlay";
  static constexpr const char* kLastInterstitialKey = "adsLastInterstitial";
  /// Unix time of stamp 0 (2020-01-01 UTC): the store keeps 32-bit integers.
  static constexpr double kStampEpoch = 1577836800;

  explicit HouseAds(HouseAdsSettings settings);

  // AdService
  void Initialize(const std::string& appKey, const std::vector<std::string>& adUnits) override;
  void ValidateIntegration() override;
  void SetAdaptersDebug(bool on) override { debug_ = on; }
  void LoadBanner(holdout::BannerSize size, holdout::BannerPosition position, const std::string& placement) override;
  void DisplayBanner() override { bannerVisible_ = bannerLoaded_; }
  void HideBanner() override { bannerVisible_ = false; }
  void LoadInterstitial() override;
  /// True when an interstitial is loaded, nothing shows and the cap allows one now.
  bool IsInterstitialReady() override;
  void ShowInterstitial(const std::string& placement) override;
  bool IsRewardedVideoAvailable() override { return rewardedReady_ && showing_ == AdShowing::None; }
  void ShowRewardedVideo(const std::string& placement) override;
  void OnApplicationPause(bool paused) override { paused_ = paused; }

  // Overlay
  bool Showing() const override { return showing_ != AdShowing::None; }
  bool DrawsWhenHidden() const override { return bannerVisible_; }
  /// "AdvertBanner", "Interstitial" or "RewardedVideo".
  std::string LayoutName() const override;
  void Update(float realDt) override;
  void Draw(float width, float height) override;
  bool HandleInput(const eng::InputEvent& event, float width, float height) override;

  /// Closes the advert on screen as the player would (an interstitial only once
  /// its close button works; a rewarded video at any time, without its reward
  /// before the end). False when nothing closed.
  bool Close();
  AdShowing Shown() const { return showing_; }
  /// Seconds the advert on screen has been up.
  float ShownFor() const { return shownFor_; }
  bool BannerVisible() const { return bannerVisible_; }
  bool CloseActive() const;
  const HouseGame& Featured() const;
  /// Seconds until the cap lets an interstitial show; 0 when it does now.
  double InterstitialCappedFor();
  /// The banner strip along the bottom of a `width` x `height` pixel screen,
  /// in picture-pass pixels (origin top-left).
  static eng::Rect BannerStrip(float width, float height);
  /// The PLAY button on `strip`, in the same pixels.
  static eng::Rect BannerPlayButton(eng::Rect strip);

 private:
  bool Fills();
  /// The settings clock now, seconds since kStampEpoch.
  double Now() const;
  /// Seconds since the stored time `key`; a stored time ahead of the clock (set back) is
  /// stamped again as now, so a changed clock caps for one period at most.
  double SecondsSince(const char* key, double now);
  void Post(std::function<void(HouseAds&)> work, double delay = 0);
  /// Starts one load unless `loading` is set; `filled` or `unfilled` runs with the answer.
  void Load(bool HouseAds::*loading, std::function<void(HouseAds&)> filled, std::function<void(HouseAds&)> unfilled);
  void LoadRewarded();
  void Finish(bool granted);
  /// Opens the featured game's store page. Main thread.
  void OpenStorePage();
  /// Follows the touches on the banner: one that goes down and up on its
  /// PLAY button opens the store page.
  void FollowBannerTouches();
  /// Queues the banner strip's draws over `strip` (picture-pass pixels).
  void DrawBanner(eng::Rect strip) const;

  HouseAdsSettings settings_;
  std::mt19937_64 random_;
  bool initialized_ = false;
  bool debug_ = false;
  bool paused_ = false;
  bool bannerLoaded_ = false, bannerVisible_ = false, bannerLoading_ = false;
  bool interstitialReady_ = false, interstitialLoading_ = false;
  bool rewardedReady_ = false, rewardedLoading_ = false;
  AdShowing showing_ = AdShowing::None;
  float shownFor_ = 0;
  int featured_ = 0;
  std::string placement_;
  int bannerPress_ = -1;  // the touch that went down on the banner's PLAY button, or -1
  // The banner strip as last painted, and what it was painted for.
  std::shared_ptr<const eng::Picture> bannerPicture_;
  std::string bannerKey_;
};

}  // namespace sdk
