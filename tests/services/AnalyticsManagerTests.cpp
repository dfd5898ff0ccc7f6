// The analytics wrapper sends its two events, with their log lines, only once started.
#include <gtest/gtest.h>

#include "support/ServiceFakes.h"

using namespace holdout;
using testing_support::ServicesFixture;

namespace {

class AnalyticsEvents : public ServicesFixture {};

// Without stored consent the wrapper is not started, and calls to it are dropped silently: no
// event, no log line.
TEST_F(AnalyticsEvents, NothingIsSentOrLoggedBeforeInit) {
  MakeManager(std::nullopt);
  eng::LogCapture log;
  Analytics().SendGameStart();
  Analytics().SendMaxWave(4);
  EXPECT_TRUE(analytics->events.empty());
  EXPECT_EQ(log.Count("Sending"), 0);
}

TEST_F(AnalyticsEvents, StartedTheyCarryTheirIdsValuesAndLogLines) {
  MakeManager(100);
  eng::LogCapture log;
  Analytics().SendGameStart();
  Analytics().SendMaxWave(7);
  ASSERT_EQ(analytics->events.size(), 2u);
  EXPECT_EQ(analytics->events[0].id, "game_start");
  // game_start carries no value at all, which is not the same as zero. The wave number is sent as
  // a float, so 7 arrives as 7.0f.
  EXPECT_FALSE(analytics->events[0].value.has_value());
  EXPECT_EQ(analytics->events[1].id, "max_wave");
  EXPECT_EQ(analytics->events[1].value, std::optional<float>(7.0f));
  EXPECT_TRUE(log.Contains("[Analytics] - Sending game_startevent"));
  EXPECT_TRUE(log.Contains("[Analytics] - Sending max_waveevent"));
}

TEST_F(AnalyticsEvents, TheInstanceIsFoundAgainOnceTheCachedOneIsGone) {
  MakeManager(100);
  EXPECT_EQ(AnalyticsManager::instance(), &Analytics());
  AnalyticsManager* first = &Analytics();
  // The cached pointer must not be handed out once its owner is destroyed: instance() gives null,
  // then finds the component of the next manager.
  world.Destroy(&manager->Owner());
  Step(1);
  EXPECT_EQ(AnalyticsManager::instance(), nullptr);
  Manager::ResetForTests();
  MakeManager(100);
  // Comparing with first would prove nothing, because a new object may get the old one's address.
  EXPECT_NE(AnalyticsManager::instance(), nullptr);
  (void)first;
}

}  // namespace
