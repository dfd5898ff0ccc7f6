// The stand-ins in online mode: the leaderboard and analytics talk to a real
// server through the link; the leaderboard screen shows the fetched board,
// and the last fetched one (saying so) while the server cannot be reached.
#include "net/NetFixture.h"
#include "platform/social.h"
#include "sdk/OfflineServices.h"
#include "sdk/analytics/LocalAnalytics.h"
#include "sdk/leaderboard/LocalLeaderboard.h"
#include "sdk/net/OnlineLink.h"
#include "support/WorldFixture.h"

namespace net_tests {
namespace {

class OnlineLinkTest : public testing_support::WorldFixture {
 protected:
  OnlineLinkTest() : local(folder.Path()) {
    local.Start();
    sdk::ServicesSession::Settings s;
    s.baseUrl = local.Url();
    s.dataFolder = folder.Path() / "data";
    s.playerName = "Ann";
    s.firstRetrySeconds = 0.05;
    s.limits.connectMs = 300;
    s.limits.totalMs = 1000;
    link = sdk::InstallOnlineLink(world, s);
    leaderboard = std::make_shared<sdk::LocalLeaderboard>(folder.Path() / "data", "Ann");
    leaderboard->Activate();
  }
  ~OnlineLinkTest() override {
    sdk::SetRemoteLink(nullptr);
    sdk::UninstallServices();
  }
  bool FramesUntil(const std::function<bool()>& done) {
    return PumpUntil([&] { Step(); }, done);
  }
  std::string Note() { return leaderboard->Shown() ? leaderboard->Shown()->note : ""; }

  testing_support::TempFolder folder{"net-link"};
  LocalServer local;
  std::shared_ptr<sdk::OnlineLink> link;
  std::shared_ptr<sdk::LocalLeaderboard> leaderboard;
};

TEST_F(OnlineLinkTest, TheBoardIsFetchedAndTheLastOneShownWhileTheServerIsAway) {
  std::optional<bool> login, reported;
  holdout::SocialPlatforms::Current().AuthenticateLocalUser([&](bool ok) { login = ok; });
  ASSERT_TRUE(FramesUntil([&] { return login.has_value(); }));
  EXPECT_TRUE(*login);
  holdout::SocialPlatforms::Current().ReportScore(12, "zombies_killed", [&](bool ok) { reported = ok; });
  ASSERT_TRUE(FramesUntil([&] { return reported.has_value(); }));
  EXPECT_TRUE(*reported);
  EXPECT_EQ(local.Store().Rank("zombies_killed", link->Session().PlayerId())->score, 12);

  leaderboard->ShowLeaderboard("zombies_killed");
  EXPECT_EQ(Note(), "Fetching the online board...");
  ASSERT_TRUE(FramesUntil([&] { return Note() == "Online board"; })) << Note();
  ASSERT_EQ(leaderboard->Shown()->top.size(), 1u);
  EXPECT_EQ(leaderboard->Shown()->top[0].kills, 12);
  EXPECT_TRUE(leaderboard->Shown()->top[0].own);
  leaderboard->Close();

  local.Stop();
  leaderboard->ShowLeaderboard("zombies_killed");
  ASSERT_TRUE(FramesUntil([&] { return Note().rfind("Server unreachable: the board as fetched ", 0) == 0; }))
      << Note();
  ASSERT_EQ(leaderboard->Shown()->top.size(), 1u);
  EXPECT_EQ(leaderboard->Shown()->top[0].kills, 12);

  leaderboard->ShowLeaderboard("other_board");
  ASSERT_TRUE(FramesUntil([&] { return Note() == "Server unreachable: this device's scores"; })) << Note();
}

TEST_F(OnlineLinkTest, AnalyticsEventsGoOutAsOneBatch) {
  std::optional<bool> login;
  holdout::SocialPlatforms::Current().AuthenticateLocalUser([&](bool ok) { login = ok; });
  ASSERT_TRUE(FramesUntil([&] { return login.has_value(); }));
  sdk::LocalAnalytics analytics(folder.Path() / "data");
  analytics.Start();
  analytics.DesignEvent("game_start");
  analytics.DesignEvent("max_wave", 4.0f);
  // Held for a second of frames to gather, then sent; delivered means out of the outbox.
  ASSERT_TRUE(FramesUntil([&] {
    return local.Store().Counts().events == 2 && link->Session().Undelivered() == 0 && link->Session().InFlight() == 0;
  }));
}

}  // namespace
}  // namespace net_tests
