// The stand-ins in online mode: the leaderboard and analytics talk to a real
// server through the link; the leaderboard screen shows the fetched board,
// and the last fetched one (saying so) while the server cannot be reached.
#include "net/NetFixture.h"
#include "platform/social.h"
#include "sdk/OfflineServices.h"
#include "sdk/analytics/LocalAnalytics.h"
#include "sdk/leaderboard/LocalLeaderboard.h"
#include "sdk/net/OnlineLink.h"
#include "sdk/remoteconfig/LocalRemoteConfig.h"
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
    // Quick retries and timeouts let a stopped server be noticed well within the 5 s that
    // FramesUntil allows.
    s.firstRetrySeconds = 0.05;
    s.limits.connectMs = 300;
    s.limits.totalMs = 1000;
    link = sdk::InstallOnlineLink(world, s);
    leaderboard = std::make_shared<sdk::LocalLeaderboard>(folder.Path() / "data", "Ann");
    leaderboard->Activate();
  }
  ~OnlineLinkTest() override {
    // The link is set globally, so it is cleared before the members it works with are destroyed.
    sdk::SetRemoteLink(nullptr);
    sdk::UninstallServices();
  }
  // Steps the world between checks, because answers are delivered in frames; the limit itself is
  // in real time.
  bool FramesUntil(const std::function<bool()>& done) {
    return PumpUntil([&] { Step(); }, done);
  }
  // Gives an empty text while no board is shown, so a waiting test can ask at any moment.
  std::string Note() { return leaderboard->Shown() ? leaderboard->Shown()->note : ""; }

  // Declared before the server, which takes its path on construction, and therefore destroyed
  // after it, when the database is no longer in use.
  testing_support::TempFolder folder{"net-link"};
  LocalServer local;
  std::shared_ptr<sdk::OnlineLink> link;
  std::shared_ptr<sdk::LocalLeaderboard> leaderboard;
};

TEST_F(OnlineLinkTest, TheBoardIsFetchedAndTheLastOneShownWhileTheServerIsAway) {
  // Empty means that no answer has come yet, which a plain bool could not tell apart from a
  // failure.
  std::optional<bool> login, reported;
  holdout::SocialPlatforms::Current().AuthenticateLocalUser([&](bool ok) { login = ok; });
  ASSERT_TRUE(FramesUntil([&] { return login.has_value(); }));
  EXPECT_TRUE(*login);
  holdout::SocialPlatforms::Current().ReportScore(12, "zombies_killed", [&](bool ok) { reported = ok; });
  ASSERT_TRUE(FramesUntil([&] { return reported.has_value(); }));
  EXPECT_TRUE(*reported);
  // Asks the server's store directly, so a score kept on the device alone would not pass.
  EXPECT_EQ(local.Store().Rank("zombies_killed", link->Session().PlayerId())->score, 12);

  leaderboard->ShowLeaderboard("zombies_killed");
  // Checked before any frame runs: the screen opens at once and the board follows later.
  EXPECT_EQ(Note(), "Fetching the online board...");
  ASSERT_TRUE(FramesUntil([&] { return Note() == "Online board"; })) << Note();
  ASSERT_EQ(leaderboard->Shown()->top.size(), 1u);
  EXPECT_EQ(leaderboard->Shown()->top[0].kills, 12);
  EXPECT_TRUE(leaderboard->Shown()->top[0].own);
  leaderboard->Close();

  local.Stop();
  leaderboard->ShowLeaderboard("zombies_killed");
  // Compares the beginning only, as the rest of the note depends on when the board was fetched.
  ASSERT_TRUE(FramesUntil([&] { return Note().rfind("Server unreachable: the board as fetched ", 0) == 0; }))
      << Note();
  ASSERT_EQ(leaderboard->Shown()->top.size(), 1u);
  EXPECT_EQ(leaderboard->Shown()->top[0].kills, 12);

  // This board was never fetched, so there is no earlier copy to fall back on and the device's own
  // scores are shown instead.
  leaderboard->ShowLeaderboard("other_board");
  ASSERT_TRUE(FramesUntil([&] { return Note() == "Server unreachable: this device's scores"; })) << Note();
}

TEST_F(OnlineLinkTest, APlayerBelowTheTopTenSeesTheirOwnRankUnderIt) {
  std::optional<bool> login, reported;
  holdout::SocialPlatforms::Current().AuthenticateLocalUser([&](bool ok) { login = ok; });
  ASSERT_TRUE(FramesUntil([&] { return login.has_value(); }));
  for (int i = 0; i < 11; ++i) {  // eleven better players
    // The ids differ in their last character, 0 to 9 and then a, which gives eleven distinct
    // players.
    std::string id = "0000000000000000000000000000000" + std::string(1, "0123456789a"[i]);
    local.Store().AddPlayer({id, "P" + std::to_string(i), "hash"});
    // The scores run from 100 to 110. The top ten are 110 down to 101, the player with 100 is
    // eleventh, and Ann with 3 comes twelfth.
    local.Store().ReportScore("zombies_killed", id, 100 + i, "2026-12-23T10:00:00Z");
  }
  holdout::SocialPlatforms::Current().ReportScore(3, "zombies_killed", [&](bool ok) { reported = ok; });
  ASSERT_TRUE(FramesUntil([&] { return reported.has_value(); }));

  leaderboard->ShowLeaderboard("zombies_killed");
  // Waits for the player's own row as well, since the note alone does not show that it has
  // arrived.
  ASSERT_TRUE(FramesUntil([&] { return Note() == "Online board" && leaderboard->Shown()->ownBelow; })) << Note();
  const sdk::LeaderboardView& view = *leaderboard->Shown();
  EXPECT_EQ(view.top.size(), 10u);
  EXPECT_EQ(view.top.front().kills, 110);
  EXPECT_EQ(view.ownBelow->rank, 12);
  EXPECT_EQ(view.ownBelow->kills, 3);
  EXPECT_EQ(view.ownBelow->name, "Ann");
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
    // Two stored events show that the batch reached the server; the other two conditions wait
    // until the client has had the answer and cleared its outbox.
    return local.Store().Counts().events == 2 && link->Session().Undelivered() == 0 && link->Session().InFlight() == 0;
  }));
}

TEST_F(OnlineLinkTest, RemoteConfigurationComesFromTheServer) {
  auto config = std::make_shared<sdk::LocalRemoteConfig>();
  // A default unlike the server's value, so the check after Activate can tell which of the two is
  // in force.
  config->SetDefaults({{"AndroidCrossPromo", "default"}});
  auto task = config->Fetch();
  ASSERT_TRUE(FramesUntil([&] { return task->IsCompleted(); }));
  EXPECT_EQ(config->LastFetchStatus(), holdout::FetchStatus::Success);
  EXPECT_TRUE(config->Activate());
  EXPECT_EQ(config->GetValue("AndroidCrossPromo"), server::DefaultConfigRecords().at("AndroidCrossPromo"));

  local.Stop();
  // The stand-in answers fetches from a fresh answer for a while; past that one goes out again.
  StepSeconds(sdk::LocalRemoteConfig::kCacheSeconds + 1, 0.25f);
  auto failed = config->Fetch();
  ASSERT_TRUE(FramesUntil([&] { return failed->IsCompleted(); }));
  EXPECT_EQ(config->LastFetchStatus(), holdout::FetchStatus::Failure);
  EXPECT_EQ(config->LastFetchFailureReason(), holdout::FetchFailureReason::Network);
  EXPECT_EQ(config->GetValue("AndroidCrossPromo"), server::DefaultConfigRecords().at("AndroidCrossPromo"))
      << "a failed fetch leaves the values in force";
}

}  // namespace
}  // namespace net_tests
