// The ad controller against a scripted advert service: callbacks run once
// and in the right order, the banner's height rule, retries and reloads.
#include <gtest/gtest.h>

#include "support/ServiceFakes.h"

using namespace holdout;
using testing_support::ServicesFixture;

namespace {

// Tests play the advert service's part: they call the controller, raise the service's
// notifications through Sdk(), and read the order of callbacks from ran.
class AdsControl : public ServicesFixture {
 protected:
  void SetUp() override {
    // The stored consent of 100 lets the controller start during the two steps. Clearing the calls
    // afterwards keeps the start-up loads out of each test's counts.
    MakeManager(100);
    Step(2);
    ads->calls.clear();
  }
  AdNotifications& Sdk() { return ads->Notifications(); }
  std::vector<std::string> ran;
  // The text is captured by copy because the action may run long after Note has returned.
  AdsController::Action Note(std::string what) {
    return [this, what] { ran.push_back(what); };
  }
};

TEST_F(AdsControl, WithNoInterstitialReadyTheCallbackRunsAtOnce) {
  Ads().ShowInterstitial(AdsController::INTERSTITIAL_MENU_PLACEMENT, Note("menu"));
  EXPECT_EQ(ran, (std::vector<std::string>{"menu"}));
  EXPECT_EQ(ads->Count("show-interstitial:GO_MENU"), 0);
  Sdk().interstitialClosed.Raise();
  EXPECT_EQ(ran.size(), 1u) << "nothing was stored for a later close";
}

// The scripted service reports ready while an interstitial shows, as some
// networks do: a second request must not take the first caller's place.
TEST_F(AdsControl, EveryCallerOfAnInterstitialGoesOnOnceWhenItEnds) {
  for (const char* ending : {"closed", "show failed"}) {
    ran.clear();
    ads->calls.clear();
    ads->interstitialReady = true;
    Ads().ShowInterstitial("GAME_OVER", Note("game over panel"));
    Ads().ShowInterstitial("GO_MENU", Note("menu"));
    EXPECT_TRUE(ran.empty()) << ending;
    EXPECT_EQ(ads->Count("show-interstitial:GAME_OVER"), 1) << ending;
    EXPECT_EQ(ads->Count("show-interstitial:GO_MENU"), 0) << "one advert at a time; " << ending;
    if (std::string(ending) == "closed") Sdk().interstitialClosed.Raise();
    else Sdk().interstitialShowFailed.Raise("renderer lost");
    EXPECT_EQ(ran, (std::vector<std::string>{"game over panel", "menu"})) << ending;
    Sdk().interstitialClosed.Raise();
    EXPECT_EQ(ran.size(), 2u) << "each runs once; " << ending;
  }
}

TEST_F(AdsControl, ACallbackAskingForTheNextInterstitialGetsItsOwn) {
  ads->interstitialReady = true;
  Ads().ShowInterstitial("GAME_OVER", [&] {
    ran.push_back("first");
    Ads().ShowInterstitial("GO_MENU", Note("second"));
  });
  Sdk().interstitialClosed.Raise();
  EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
  EXPECT_EQ(ads->Count("show-interstitial:GO_MENU"), 1);
  Sdk().interstitialClosed.Raise();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST_F(AdsControl, EveryCloseAndLoadFailureRequestsTheNextInterstitial) {
  eng::LogCapture log;
  ads->interstitialReady = true;
  Ads().ShowInterstitial("GAME_OVER", Note("done"));
  Sdk().interstitialClosed.Raise();
  Sdk().interstitialLoadFailed.Raise("no fill");
  // One request comes from the close and one from the load failure; the load made at start-up was
  // cleared in SetUp.
  EXPECT_EQ(ads->Count("load-interstitial"), 2);
  EXPECT_TRUE(log.Contains("[HouseAds] - Interstitial closed!"));
  EXPECT_TRUE(log.Contains("[HouseAds] - Interstitial failed loading. Error: no fill"));
}

TEST_F(AdsControl, AShowFailureWithoutACloseStillRunsTheWaitingCallbackOnce) {
  eng::LogCapture log;
  ads->interstitialReady = true;
  Ads().ShowInterstitial("GAME_OVER", Note("game over panel"));
  // The failure itself has to run the callback, or a game waiting for a close that never comes
  // would be stuck. It also uses the callback up, so the late close below adds nothing.
  Sdk().interstitialShowFailed.Raise("renderer lost");
  EXPECT_EQ(ran, (std::vector<std::string>{"game over panel"}));
  EXPECT_TRUE(log.Contains("[HouseAds] - Interstitial failed showing. Error: renderer lost"));
  Sdk().interstitialClosed.Raise();  // a service that does send a close after all
  EXPECT_EQ(ran.size(), 1u);
}

TEST_F(AdsControl, GrantedThenClosedRunsTheRewardThenTheClose) {
  eng::LogCapture log;
  ads->rewardedAvailable = true;
  Ads().ShowRewarded("CONTINUE", Note("reward"), Note("close"));
  EXPECT_EQ(ads->Count("show-rewarded:CONTINUE"), 1);
  Sdk().rewardedGranted.Raise(AdReward{"Continue", 1});
  Sdk().rewardedClosed.Raise();
  EXPECT_EQ(ran, (std::vector<std::string>{"reward", "close"}));
  EXPECT_TRUE(log.Contains("[HouseAds] - Video Rewarded: 1 Continue"));
  // Both callbacks are dropped once run, so a repeated grant and close leave ran at two entries.
  Sdk().rewardedGranted.Raise(AdReward{"Continue", 1});
  Sdk().rewardedClosed.Raise();
  EXPECT_EQ(ran.size(), 2u);
}

// Services send the grant and the close in either order: the caller sees the
// same thing, the reward and then the close.
TEST_F(AdsControl, AGrantAfterTheCloseIsHonouredAndTheCloseWaitsForIt) {
  ads->rewardedAvailable = true;
  Ads().ShowRewarded("CONTINUE", Note("reward"), Note("close"));
  Sdk().rewardedClosed.Raise();
  StepSeconds(AdsController::kLateRewardSeconds * 0.5);
  EXPECT_TRUE(ran.empty()) << "the close waits for a grant that may follow";
  Sdk().rewardedGranted.Raise(AdReward{"Continue", 1});
  EXPECT_EQ(ran, (std::vector<std::string>{"reward", "close"}));
  StepSeconds(AdsController::kLateRewardSeconds);
  Sdk().rewardedGranted.Raise(AdReward{"Continue", 1});
  EXPECT_EQ(ran.size(), 2u);
}

TEST_F(AdsControl, ClosedWithoutAGrantRunsOnlyTheCloseAndALateGrantNothing) {
  ads->rewardedAvailable = true;
  Ads().ShowRewarded("CONTINUE", Note("reward"), Note("close"));
  Sdk().rewardedClosed.Raise();
  EXPECT_TRUE(ran.empty());
  StepSeconds(AdsController::kLateRewardSeconds + 0.1);
  EXPECT_EQ(ran, (std::vector<std::string>{"close"}));
  Sdk().rewardedGranted.Raise(AdReward{"Continue", 1});  // long after: the caller has moved on
  Sdk().rewardedClosed.Raise();
  EXPECT_EQ(ran, (std::vector<std::string>{"close"}));
}

TEST_F(AdsControl, EveryCallerOfARewardedVideoHearsItsOutcomeOnce) {
  struct Ending {
    const char* name;
    bool granted;
  };
  for (Ending ending : {Ending{"granted", true}, Ending{"closed early", false}}) {
    ran.clear();
    ads->calls.clear();
    ads->rewardedAvailable = true;  // still reported while the video plays
    Ads().ShowRewarded("CONTINUE", Note("reward 1"), Note("close 1"));
    Ads().ShowRewarded("CONTINUE", Note("reward 2"), Note("close 2"));
    EXPECT_EQ(ads->Count("show-rewarded:CONTINUE"), 1) << ending.name;
    if (ending.granted) Sdk().rewardedGranted.Raise(AdReward{"Continue", 1});
    Sdk().rewardedClosed.Raise();
    StepSeconds(AdsController::kLateRewardSeconds + 0.1);
    Sdk().rewardedGranted.Raise(AdReward{"Continue", 1});
    Sdk().rewardedClosed.Raise();
    EXPECT_EQ(ran, ending.granted ? (std::vector<std::string>{"reward 1", "reward 2", "close 1", "close 2"})
                                  : (std::vector<std::string>{"close 1", "close 2"}))
        << ending.name;
  }
}

TEST_F(AdsControl, ARewardedShowFailureRunsTheCloseOnceAndNeverTheReward) {
  ads->rewardedAvailable = true;
  Ads().ShowRewarded("CONTINUE", Note("reward"), Note("close"));
  Sdk().rewardedShowFailed.Raise("no video");
  // The show failure drops the reward along with the close, so even a grant that arrives
  // afterwards pays nothing.
  Sdk().rewardedGranted.Raise(AdReward{"Continue", 1});
  Sdk().rewardedClosed.Raise();
  EXPECT_EQ(ran, (std::vector<std::string>{"close"}));
}

TEST_F(AdsControl, NoVideoRunsTheCloseThenTellsSubscribersNoneIsAvailable) {
  std::vector<std::string> seen;
  // The subscriber and the close callback write to the same list, which makes their order visible:
  // first "close", then "no".
  Ads().OnRewardedAvailabilityChange.Add([&](bool available) { seen.push_back(available ? "yes" : "no"); });
  Ads().ShowRewarded("CONTINUE", Note("reward"), [&] { seen.push_back("close"); });
  EXPECT_EQ(seen, (std::vector<std::string>{"close", "no"}));
  seen.clear();
  Ads().ShowRewarded("CONTINUE", nullptr, nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"no"})) << "an empty close callback is skipped";
  EXPECT_TRUE(ran.empty());
}

TEST_F(AdsControl, BannerEventsOnlyAfterABannerLoadedAndFailuresRetryAfterTenGameSeconds) {
  int loaded = 0, closed = 0;
  // BannerLoaded and BannerClosed are static and outlive this test, while the handlers refer to
  // its local counters. They must be removed by id at the end, or a later banner event would write
  // to dead variables.
  int a = AdsController::BannerLoaded.Add([&](float) { ++loaded; });
  int b = AdsController::BannerClosed.Add([&] { ++closed; });
  Ads().ShowBanner();
  Ads().HideBanner();
  EXPECT_EQ(loaded + closed, 0) << "nothing before a banner loaded";
  EXPECT_TRUE(ads->calls.empty());

  Sdk().bannerLoadFailed.Raise("timeout");
  // The two steps bracket the delay: no retry at 9.9 seconds, exactly one by 10.1.
  StepSeconds(9.9);
  EXPECT_EQ(ads->Count("load-banner:DefaultBanner"), 0);
  StepSeconds(0.2);
  EXPECT_EQ(ads->Count("load-banner:DefaultBanner"), 1);

  Sdk().bannerLoaded.Raise();
  EXPECT_EQ(loaded, 1);
  // Hiding raises the closed event, and showing raises the loaded event again without a new load.
  // That gives closed 1 and loaded 2, counting the one from the service.
  Ads().HideBanner();
  Ads().ShowBanner();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(loaded, 2);
  EXPECT_TRUE(Ads().BannerReady()) << "hiding does not unready the banner";
  AdsController::BannerLoaded.RemoveById(a);
  AdsController::BannerClosed.RemoveById(b);
}

TEST_F(AdsControl, ApplicationPauseReachesTheService) {
  world.SetApplicationPaused(true);
  // The optional tells a false that was passed on from a call that never came.
  EXPECT_EQ(ads->paused, std::optional<bool>(true));
  world.SetApplicationPaused(false);
  EXPECT_EQ(ads->paused, std::optional<bool>(false));
}

// One screen and banner size, with the height expected in pixels.
struct HeightCase {
  const char* name;
  int width, height;
  float dpi;
  bool landscape;
  BannerSize size;
  float pixels;
};

class BannerHeight : public testing_support::WorldFixture, public testing::WithParamInterface<HeightCase> {};

TEST_P(BannerHeight, FollowsTheScreensSideAndDensity) {
  const HeightCase c = GetParam();
  eng::Screen& s = world.GetScreen();
  // GetHeightInPixels is static and takes only the size, so the screen has to be set up before the
  // call.
  s.width = c.width, s.height = c.height, s.dpi = c.dpi;
  s.rotatesToLandscapeLeft = s.rotatesToLandscapeRight = c.landscape;
  EXPECT_FLOAT_EQ(AdsController::GetHeightInPixels(c.size), c.pixels) << c.name;
}

// Heights are points times dpi / 160. A Smart banner is 50 points, or 90 when the screen is more
// than 720 points high: the tablet has 1600 / 1 points and gets 90, while exactly 720 still gets
// 50. The phone in landscape has 1080 / 3 = 360 points, so 50 * 3 = 150. Rectangle is 250 * 3 =
// 750 and Large 90 * 2 = 180, whatever the screen's height. Custom gives the same 150 as the
// phones.
INSTANTIATE_TEST_SUITE_P(
    Table, BannerHeight,
    testing::Values(HeightCase{"phone_landscape", 1920, 1080, 480, true, BannerSize::Smart, 150},
                    HeightCase{"phone_portrait", 1080, 1920, 480, false, BannerSize::Smart, 150},
                    HeightCase{"tablet_landscape", 2400, 1600, 160, true, BannerSize::Smart, 90},
                    HeightCase{"exactly_720_points", 1280, 720, 160, true, BannerSize::Smart, 50},
                    HeightCase{"rectangle", 1920, 1080, 480, true, BannerSize::Rectangle, 750},
                    HeightCase{"standard", 2400, 1600, 160, true, BannerSize::Standard, 50},
                    HeightCase{"large", 1920, 1080, 320, true, BannerSize::Large, 180},
                    HeightCase{"other_size", 1920, 1080, 480, true, BannerSize::Custom, 150}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
