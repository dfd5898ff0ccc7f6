// The leaderboard name: the first score of a data folder waits for the name
// prompt, and goes on the board under the name chosen there; the prompt is
// asked once.
#include <gtest/gtest.h>

#include "app/PlayerSettings.h"
#include "content/screens/SettingsCanvas.h"
#include "support/ServiceFakes.h"
#include "ui/settings/PlayerNamePrompt.h"

using namespace holdout;

namespace {

class PlayerName : public testing_support::ServicesFixture {
 protected:
  PlayerName() {
    MakeManager(100);
    world.BuildNow([&] {
      Object* canvas = world.CreateObject("Canvas");
      canvas->Add<UiCanvas>();
      content::CanvasBuilder b{world};
      prompt = content::BuildPlayerNamePrompt(b, canvas);
    });
  }
  ~PlayerName() override { ManagerServices::askPlayerName = true; }
  UiTextField& Field() { return *prompt->nameField.Get(); }
  PlayerNamePrompt* prompt = nullptr;
};

TEST_F(PlayerName, TheFirstScoreWaitsForTheNameAndGoesOnTheBoardUnderIt) {
  Leaderboard().SubmitScore(12);
  EXPECT_TRUE(social->reports.empty()) << "the report waits for the name";
  ASSERT_TRUE(prompt->Showing());
  EXPECT_EQ(Field().text, "Player") << "pre-filled with the default, never the system's user name";
  EXPECT_TRUE(Field().Focused());
  EXPECT_EQ(world.Store().GetInt("BEST_SCORE", 0), 12) << "the best is kept at once";

  Field().SetText("");
  Field().Type("Zo\xc3\xab");
  prompt->Accept();
  EXPECT_FALSE(prompt->Showing());
  ASSERT_EQ(social->reports.size(), 1u);
  EXPECT_EQ(social->reports[0].first, 12);
  EXPECT_EQ(social->reportNames[0], "Zo\xc3\xab");
  EXPECT_EQ(world.Store().GetText(PlayerSettings::KEY_PLAYER_NAME), "Zo\xc3\xab");

  Leaderboard().SubmitScore(15);
  EXPECT_FALSE(prompt->Showing()) << "asked once";
  ASSERT_EQ(social->reports.size(), 2u);
  EXPECT_EQ(social->reportNames[1], "Zo\xc3\xab");
}

TEST_F(PlayerName, DismissedThePlayerKeepsPlayerAndIsNotAskedAgain) {
  Leaderboard().SubmitScore(3);
  Field().Type("Bob");
  prompt->Dismiss();
  ASSERT_EQ(social->reports.size(), 1u);
  EXPECT_EQ(social->reportNames[0], "Player");
  EXPECT_FALSE(world.Store().HasKey(PlayerSettings::KEY_PLAYER_NAME));
  EXPECT_EQ(PlayerSettings::PlayerName(), "Player");
  Leaderboard().SubmitScore(4);
  EXPECT_FALSE(prompt->Showing());
  EXPECT_EQ(social->reports.size(), 2u);
}

TEST_F(PlayerName, ANameOfOnlyBlanksIsNotTaken) {
  Leaderboard().SubmitScore(3);
  Field().SetText("");
  Field().Type(" \xe2\x80\x8b ");  // spaces and a zero-width space
  prompt->Accept();
  EXPECT_TRUE(prompt->Showing());
  EXPECT_FALSE(prompt->lbHint.Get()->text.empty());
  EXPECT_TRUE(social->reports.empty());
  Field().SetText("");
  prompt->Accept();
  EXPECT_TRUE(prompt->Showing()) << "nor an empty one";
}

TEST_F(PlayerName, ANameGivenAtLaunchIsNeverAskedFor) {
  ManagerServices::askPlayerName = false;
  Leaderboard().SubmitScore(3);
  EXPECT_FALSE(prompt->Showing());
  EXPECT_EQ(social->reports.size(), 1u);
}

TEST_F(PlayerName, APromptLeftUnansweredStillReportsTheScore) {
  Leaderboard().SubmitScore(7);
  world.Destroy(&prompt->Owner());
  Step();
  ASSERT_EQ(social->reports.size(), 1u);
  EXPECT_EQ(social->reportNames[0], "Player");
  EXPECT_TRUE(PlayerNamePrompt::Due()) << "unanswered, it asks again next time";
}

}  // namespace
