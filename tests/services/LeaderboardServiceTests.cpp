// The leaderboard service reports through the active social platform and
// keeps the local best whatever the platform answers.
#include <gtest/gtest.h>

#include "app/SettingsManager.h"
#include "support/ServiceFakes.h"

using namespace holdout;
using testing_support::ServicesFixture;

namespace {

class LeaderboardService : public ServicesFixture {};

TEST_F(LeaderboardService, ASubmittedScoreIsSavedEvenWhenSignInFailed) {
  // Both answers are set before MakeManager because sign-in is tried while the manager is made, as
  // the log check right after it shows.
  social->signInResult = false;
  social->reportResult = false;
  eng::LogCapture log;
  MakeManager(100);
  EXPECT_TRUE(log.Contains("Login: False"));
  Leaderboard().SubmitScore(12);
  ASSERT_EQ(social->reports.size(), 1u);
  // A failed sign-in does not hold the report back, and a refused report does not stop the local
  // save checked next.
  EXPECT_EQ(social->reports[0], (std::pair<int64_t, std::string>{12, ManagerServices::leaderboardId}));
  EXPECT_EQ(world.Store().GetInt("BEST_SCORE", 0), 12);
  EXPECT_EQ(manager->bestScore, 12);
}

// Without consent the fake platform is not the active one, so it sees no report. The local best
// must not depend on that.
TEST_F(LeaderboardService, BeforeConsentTheScoreGoesToTheDefaultPlatformAndIsStillSaved) {
  MakeManager(std::nullopt);
  Leaderboard().SubmitScore(3);
  EXPECT_TRUE(social->reports.empty()) << "the game service was never activated";
  EXPECT_EQ(world.Store().GetInt("BEST_SCORE", 0), 3);
}

TEST_F(LeaderboardService, ShowLeaderboardOpensTheBoardOfTheKills) {
  MakeManager(100);
  Leaderboard().ShowLeaderboard();
  // The board opened is the one that scores are reported to, as both use leaderboardId.
  EXPECT_EQ(gameServices->Count("show:" + ManagerServices::leaderboardId), 1);
}

}  // namespace
