// The three services start by themselves only with a stored consent of at
// least 1, and the consent gate's later Init starts each exactly as often as
// its own rule says, whichever comes first.
#include <gtest/gtest.h>

#include "support/ServiceFakes.h"

using namespace holdout;
using testing_support::ServicesFixture;

namespace {

struct ConsentCase {
  const char* name;
  std::optional<int> stored;
  bool starts;
};

class Consent : public ServicesFixture, public testing::WithParamInterface<ConsentCase> {};

TEST_P(Consent, EachServiceStartsOnlyWithConsentOfAtLeastOne) {
  const ConsentCase c = GetParam();
  MakeManager(c.stored);
  Step(2);  // the ad controller checks when it begins
  const int started = c.starts ? 1 : 0;
  EXPECT_EQ(ads->Count("initialize:" + AdsController::appKey), started) << c.name;
  EXPECT_EQ(Ads().Initialized(), c.starts);
  EXPECT_EQ(gameServices->Count("activate"), started);
  EXPECT_EQ(social->authentications, started) << "sign-in is attempted once per start";
  EXPECT_EQ(analytics->starts, started) << "the analytics host object is activated";
  EXPECT_EQ(Analytics().Initialized(), c.starts);
  if (!c.starts) {
    EXPECT_TRUE(ads->calls.empty()) << "no advert is requested before consent";
    EXPECT_TRUE(gameServices->calls.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(StoredAnswers, Consent,
                         testing::Values(ConsentCase{"absent", std::nullopt, false}, ConsentCase{"zero", 0, false},
                                         ConsentCase{"accepted", 100, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class ServicesStart : public ServicesFixture {};

TEST_F(ServicesStart, AdsAndAnalyticsStartOnceWhicheverCallerComesFirst) {
  // The consent gate first (before the controller began), then its own check.
  world.Store().SetInt(Manager::COPPA_ALREADY_SHOWED, 100);
  world.BuildNow([&] {
    content::BuildManagerObject(world);
    manager = world.FindFirst<Manager>();
    manager->ads->Init();
    manager->analyticsManager->Init();
  });
  manager->CancelCalls(&Manager::GoToGame);
  Step(2);
  // Then the other way round: the components' own checks, then the gate.
  Ads().Init();
  Analytics().Init();
  EXPECT_EQ(ads->Count("initialize:" + AdsController::appKey), 1);
  EXPECT_EQ(analytics->starts, 1);
}

TEST_F(ServicesStart, AcceptingLaterStartsEachServiceOnceInThatRun) {
  MakeManager(std::nullopt);
  Step(2);
  // What accepting the consent panel does.
  world.Store().SetInt(Manager::COPPA_ALREADY_SHOWED, 100);
  Leaderboard().Init();
  Ads().Init();
  Analytics().Init();
  Step(2);
  EXPECT_EQ(gameServices->calls, (std::vector<std::string>{"initialize", "debug", "activate"}));
  EXPECT_EQ(social->authentications, 1);
  EXPECT_EQ(ads->Count("initialize:" + AdsController::appKey), 1);
  EXPECT_EQ(analytics->starts, 1);
}

TEST_F(ServicesStart, AdServiceStartsWithItsUnitsThenLoadsABannerAndAnInterstitial) {
  MakeManager(100);
  Step(2);
  EXPECT_EQ(ads->adUnits, (std::vector<std::string>{"banner", "interstitial", "rewardedvideo"}));
  EXPECT_EQ(ads->calls, (std::vector<std::string>{"initialize:" + AdsController::appKey, "validate", "adapters-debug",
                                                  "load-banner:DefaultBanner", "load-interstitial"}));
}

}  // namespace
