// The menu's controller on its real canvas: the rate prompt's visits, the
// store links by platform, the buttons pressed by screen position, and the
// back key through the exit panel and the rate prompt.
#include <limits>

#include "app/SettingsManager.h"
#include "services/AnalyticsManager.h"
#include "ui/menu/GUIMenuButton.h"
#include "uimenu/MenuFixture.h"

using namespace holdout;
using testing_support::MenuFixture;
using BackFunction = AndroidBackButton::AndroidBackButtonFunction;

namespace {

struct RateCase {
  const char* name;
  std::optional<int> counter;  // stored before the menu opens
  bool agreed;                 // the player agreed to rate earlier
  bool prompt;
};

class RatePrompt : public MenuFixture, public testing::WithParamInterface<RateCase> {};

// The decision uses the count as it was before this visit, and the visit is added afterwards. A
// stored 5 shows the prompt and leaves 6, and a missing count is treated as 0, which also shows
// it. Visits go on being counted after the player has agreed.
TEST_P(RatePrompt, ShowsOnEveryFifthVisitUntilAgreedAndCountsEachVisit) {
  const RateCase c = GetParam();
  // The stored state has to be in place before Start, because opening the menu both reads and
  // raises the counter.
  if (c.counter) world.Store().SetInt(SettingsManager::KEY_RATE_COUNTER, *c.counter);
  if (c.agreed) SettingsManager::SetRatePressedOneTime(true);
  Start();
  EXPECT_EQ(Shows("Rate"), c.prompt) << c.name;
  EXPECT_TRUE(Shows("Menu"));
  EXPECT_EQ(BackAction(), c.prompt ? BackFunction::HideRatePanel : BackFunction::ShowExitPanel);
  EXPECT_EQ(SettingsManager::GetRateCounter(), c.counter.value_or(0) + 1);
}

// The number is the count of earlier visits, so 5 describes a sixth visit. The counts 0, 5 and 10
// ask, while 4 and 6 are the neighbours on either side that must not. The last case has a count
// that would ask and is stopped by the agreement alone.
INSTANTIATE_TEST_SUITE_P(Visits, RatePrompt,
                         testing::Values(RateCase{"first_ever", std::nullopt, false, true},
                                         RateCase{"fourth", 4, false, false}, RateCase{"sixth", 5, false, true},
                                         RateCase{"eleventh", 10, false, true}, RateCase{"seventh", 6, false, false},
                                         RateCase{"sixth_after_agreeing", 5, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second load of the scene reads the count that the first one stored, so this covers the
// carry-over between visits that the single-visit cases can't show.
TEST_F(RatePrompt, CounterFourGivesNoPromptThenThePromptOnTheNextVisit) {
  world.Store().SetInt(SettingsManager::KEY_RATE_COUNTER, 4);
  Start();
  EXPECT_FALSE(Shows("Rate"));
  EXPECT_EQ(SettingsManager::GetRateCounter(), 5);
  OpenMenu();
  EXPECT_TRUE(Shows("Rate"));
  EXPECT_EQ(SettingsManager::GetRateCounter(), 6);
}

TEST_F(RatePrompt, DecliningBringsItBackFiveVisitsLaterAgreeingNeverAgain) {
  Start();
  Tap(CentreOf("RateNo"));
  EXPECT_FALSE(Shows("Rate"));
  EXPECT_FALSE(SettingsManager::GetRatePressedOneTime());
  // These visits read the counts 1 to 5, and only the last of them is a multiple of five.
  for (int visit = 2; visit <= 6; ++visit) OpenMenu();
  EXPECT_TRUE(Shows("Rate")) << "the sixth visit asks again";
  Tap(CentreOf("RateYes"));
  EXPECT_TRUE(SettingsManager::GetRatePressedOneTime());
  // These visits read the counts 6 to 20. Visits 11, 16 and 21 read 10, 15 and 20 and would ask
  // again without the stored agreement.
  for (int visit = 7; visit <= 21; ++visit) {
    OpenMenu();
    ASSERT_FALSE(Shows("Rate")) << "visit " << visit;
  }
}

TEST_F(RatePrompt, ACounterAtTheLargestIntStaysThere) {
  world.Store().SetInt(SettingsManager::KEY_RATE_COUNTER, std::numeric_limits<int>::max());
  Start();
  EXPECT_EQ(SettingsManager::GetRateCounter(), std::numeric_limits<int>::max());
  EXPECT_FALSE(Shows("Rate"));
  OpenMenu();
  EXPECT_EQ(SettingsManager::GetRateCounter(), std::numeric_limits<int>::max());
}

// An empty list means that the platform opens no page.
struct StoreCase {
  Manager::Platform platform;
  std::vector<std::string> links;
};

class RateLinks : public MenuFixture, public testing::WithParamInterface<StoreCase> {};

// The store is fresh, so this first visit is sure to show the prompt whose button is tapped.
TEST_P(RateLinks, YesRateOpensThePlatformsStorePageThenClosesThePromptForGood) {
  Start(100, GetParam().platform);
  ASSERT_TRUE(Shows("Rate"));
  Tap(CentreOf("RateYes"));
  EXPECT_EQ(Links(), GetParam().links);
  EXPECT_FALSE(Shows("Rate"));
  EXPECT_TRUE(Shows("Menu"));
  EXPECT_TRUE(SettingsManager::GetRatePressedOneTime()) << "iOS opens nothing but still never asks again";
  EXPECT_EQ(BackAction(), BackFunction::ShowExitPanel);
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, RateLinks,
    testing::Values(StoreCase{Manager::Platform::Android, {"market://details?id=com.holdout.sniper"}},
                    StoreCase{Manager::Platform::Amazon, {"amzn://apps/android?p=com.holdout.sniper"}},
                    StoreCase{Manager::Platform::iOS, {}}),
    [](const auto& info) {
      // The case carries no name of its own, so the suffix is derived from the platform.
      return std::string(info.param.platform == Manager::Platform::Android  ? "android"
                         : info.param.platform == Manager::Platform::Amazon ? "amazon"
                                                                            : "ios");
    });

class MenuButtons : public MenuFixture {};

// The prompt of the first visit lies over the main panel and has to be closed before Play can be
// tapped. The game scene is registered as an empty one to give the load a target, and the change
// takes effect in the next step, after the loading panel has been seen.
TEST_F(MenuButtons, PlayShowsLoadingSendsGameStartAndLoadsTheGame) {
  world.RegisterScene(Manager::SCENE_GAME, [](eng::World&) {});
  Start();
  Tap(CentreOf("RateNo"));
  Tap(CentreOf("Play"));
  EXPECT_TRUE(Shows("Loading"));
  // A wrong count ends the test here, before the first element is read.
  ASSERT_EQ(analytics->events.size(), 1u);
  EXPECT_EQ(analytics->events[0].id, AnalyticsManager::gameStartId);
  Step();
  EXPECT_EQ(world.CurrentScene(), Manager::SCENE_GAME);
}

// The links are compared in the order of the taps. The leaderboard goes to the game services and
// so must leave no entry among them.
TEST_F(MenuButtons, LeaderboardAndTheStoreLinks) {
  Start();
  Tap(CentreOf("RateNo"));
  Tap(CentreOf("Leaderboard"));
  EXPECT_EQ(gameServices->Count("show:" + ManagerServices::leaderboardId), 1);
  Tap(CentreOf("AllGames"));
  Tap(CentreOf("Sibling2"));
  EXPECT_EQ(Links(), (std::vector<std::string>{"market://search?q=pub:Holdout%20Games",
                                               "market://details?id=com.holdout.nightraid"}));
  EXPECT_EQ(eng::LinkOpener::Of(world).Opened(), Links()) << "every menu link is one the opener accepts";
}

// The panel is opened twice, so that No is shown to return to a menu from which the exit still
// works, and that only Yes asks to quit.
TEST_F(MenuButtons, ExitYesQuitsCleanlyAndExitNoGoesBack) {
  Start();
  Tap(CentreOf("RateNo"));
  Back();
  ASSERT_TRUE(Shows("Exit"));
  Tap(CentreOf("ExitNo"));
  EXPECT_TRUE(Shows("Menu"));
  EXPECT_FALSE(Shows("Exit"));
  EXPECT_FALSE(world.QuitRequested());
  Back();
  Tap(CentreOf("ExitYes"));
  EXPECT_TRUE(world.QuitRequested());
}

// The game scene is registered so that a wrongly dispatched Play would really change the scene and
// be noticed.
TEST_F(MenuButtons, AMenuButtonWithoutAButtonComponentNeverDispatches) {
  world.RegisterScene(Manager::SCENE_GAME, [](eng::World&) {});
  Start();
  GUIMenuButton* loose = nullptr;
  world.BuildNow([&] {
    eng::Object* o = world.CreateObject("Loose", world.FindByName("MenuCanvas"));
    // At 2000 by 2000 the rectangle is larger than the 1280 by 720 screen, so the tap at 640, 360
    // is aimed at its middle.
    o->Add<eng::UiRect>()->Place(Vec2(0.5f), Vec2(0), Vec2(2000, 2000));
    loose = o->Add<GUIMenuButton>();
    loose->buttonFunction = GUIMenuButton::ButtonMenuFunction::Play;
  });
  Step();
  EXPECT_TRUE(loose->logic) << "it still finds the controller";
  EXPECT_FALSE(loose->uiButton);
  Tap(Vec2(640, 360));
  Step();
  EXPECT_EQ(world.CurrentScene(), Manager::SCENE_MENU);
  EXPECT_TRUE(analytics->events.empty());
}

class BackKey : public MenuFixture {};

// Each press acts on the action left by the one before, so the panel shown and the stored action
// must change together. Closing the prompt with the key counts as declining, and the agreement
// stays unset.
TEST_F(BackKey, WalksThroughTheRatePromptAndTheExitPanel) {
  Start();
  ASSERT_TRUE(Shows("Rate"));
  Back();  // the prompt closes onto the main panel
  EXPECT_FALSE(Shows("Rate"));
  EXPECT_TRUE(Shows("Menu"));
  EXPECT_EQ(BackAction(), BackFunction::ShowExitPanel);
  Back();
  EXPECT_TRUE(Shows("Exit"));
  EXPECT_FALSE(Shows("Menu"));
  EXPECT_EQ(BackAction(), BackFunction::HideExitPanel);
  Back();
  EXPECT_TRUE(Shows("Menu"));
  EXPECT_FALSE(Shows("Exit"));
  Back();
  EXPECT_TRUE(Shows("Exit")) << "pressed again it opens the exit panel again";
  EXPECT_FALSE(SettingsManager::GetRatePressedOneTime());
}

TEST_F(BackKey, AGameActionFindsNoControllerInTheMenu) {
  Start();
  // This overwrites the action that would close the prompt. The prompt staying open therefore
  // shows that the key followed the forced action, which has no game to pause here.
  router->androidBackFunction = BackFunction::Pause;
  Back();
  EXPECT_TRUE(Shows("Rate"));
  EXPECT_FALSE(manager->isGamePaused);
}

}  // namespace

// PLAY and LEADERBOARD own their whole boxes at every screen shape: on a
// 4:3 or 3:2 screen the side cards (the publisher's games, the promotion)
// once reached over their ends, so a tap on PLAY's left end opened a store
// page instead of starting a game.
struct ColumnCase {
  int width, height;
};
class MenuColumn : public MenuFixture, public testing::WithParamInterface<ColumnCase> {};

TEST_P(MenuColumn, EveryPartOfPlayAndLeaderboardIsTheirs) {
  world.RegisterScene(Manager::SCENE_GAME, [](eng::World&) {});
  world.SetScreenSize(GetParam().width, GetParam().height);
  MakeManager(100);
  world.Store().SetInt(SettingsManager::KEY_RATE_PRESSED_ONE_TIME, 1);  // no rate prompt
  for (const char* button : {"Play", "Leaderboard"})
    for (float side : {-1.0f, 0.0f, 1.0f}) {
      OpenMenu();
      const float upp = eng::UiSystem::Of(world).UnitsPerPixel();
      eng::UiSystem::Of(world).TakesTouchAt(eng::Vec2(0));  // lays the boxes out
      const eng::Object* o = world.FindByName(button);
      ASSERT_NE(o, nullptr);
      const eng::UiRect* box = o->Get<eng::UiRect>();
      const eng::Vec2 at = box->CanvasCentre() + eng::Vec2(side * (box->LayoutSize().x * 0.5f - 6), 0);
      const int shown = gameServices->Count("show:" + ManagerServices::leaderboardId);
      const size_t links = Links().size();
      Tap(at / upp);
      SCOPED_TRACE(std::string(button) + " tapped at canvas " + std::to_string(at.x) + ", " + std::to_string(at.y));
      EXPECT_EQ(Links().size(), links) << "a store page opened instead: " << Links().back();
      if (std::string(button) == "Play") EXPECT_TRUE(Shows("Loading"));
      else EXPECT_EQ(gameServices->Count("show:" + ManagerServices::leaderboardId), shown + 1);
      Step();  // a game that started loads before the menu opens again
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, MenuColumn,
                         testing::Values(ColumnCase{640, 480}, ColumnCase{1024, 768}, ColumnCase{1440, 960},
                                         ColumnCase{2048, 1536}, ColumnCase{1280, 720}, ColumnCase{2560, 1080}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });
