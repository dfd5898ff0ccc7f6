// The game screen on the real game scene: buttons pressed by screen
// position, pause and the back key, the HUD's labels, game over behind its
// interstitial, the continue button's availability, and the sensitivity.
#include <gtest/gtest.h>

#include "app/Manager.h"
#include "content/Content.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/GameLogic.h"
#include "player/FPSController.h"
#include "services/AdsController.h"
#include "services/AnalyticsManager.h"
#include "support/ScreenFixture.h"
#include "ui/game/GUIGameLogic.h"
#include "ui/game/StateButton.h"
#include "ui/menu/AndroidBackButton.h"
#include "weapons/Gun.h"

using namespace eng;
using holdout::GUIGameLogic;
using holdout::Manager;
using BackFunction = holdout::AndroidBackButton::AndroidBackButtonFunction;

namespace {

class GameScreen : public testing_support::ScreenFixture {
 protected:
  void Start(int continueWave = 0) {
    world.GetScreen().width = 1280;
    world.GetScreen().height = 720;
    MakeManager(1);
    content::RegisterScenes(world);
    if (continueWave > 0) manager->SetPlayerContinue(continueWave, 3, 40);
    world.LoadSceneNow(Manager::SCENE_GAME);
    screen = world.FindFirst<GUIGameLogic>();
    ASSERT_NE(screen, nullptr);
    router = screen->Owner().Get<holdout::AndroidBackButton>();
    game = screen->gameLogic.Get();
    Step();
  }

  GUIGameLogic* screen = nullptr;
  holdout::AndroidBackButton* router = nullptr;
  holdout::GameLogic* game = nullptr;
};

TEST_F(GameScreen, TimeShowsMinutesAndSecondsOnly) {
  struct Case {
    int64_t seconds;
    const char* text;
  } cases[] = {{0, "00.00"}, {59, "00.59"}, {10 * 60 + 5, "10.05"}, {61 * 60 + 2, "01.02"}, {3 * 60 + 7, "03.07"}};
  for (const Case& c : cases) EXPECT_EQ(GUIGameLogic::GetFormattedTime(holdout::DateTime{c.seconds}), c.text);
}

TEST_F(GameScreen, ThePauseButtonAndTheBackKeyPauseAndResume) {
  Start();
  EXPECT_EQ(Panels(), (std::vector<std::string>{"HUD"}));
  EXPECT_EQ(router->androidBackFunction, BackFunction::Pause);
  Tap(CentreOf("PauseButton"));
  EXPECT_EQ(world.TimeScale(), 0);
  EXPECT_TRUE(manager->isGamePaused);
  EXPECT_EQ(Panels(), (std::vector<std::string>{"Pause"}));
  EXPECT_EQ(router->androidBackFunction, BackFunction::Resume);
  screen->Pause();  // twice in a row: still paused, back still resumes
  EXPECT_EQ(router->androidBackFunction, BackFunction::Resume);
  Back();
  EXPECT_EQ(world.TimeScale(), 1);
  EXPECT_FALSE(manager->isGamePaused);
  EXPECT_EQ(Panels(), (std::vector<std::string>{"HUD"}));
  Back();
  EXPECT_EQ(Panels(), (std::vector<std::string>{"Pause"}));
  Tap(CentreOf("Resume"));
  EXPECT_EQ(Panels(), (std::vector<std::string>{"HUD"}));
  world.SetTimeScale(0.3f);
  screen->Resume();  // restores time scale 1 even when not paused
  EXPECT_EQ(world.TimeScale(), 1);
}

TEST_F(GameScreen, TheHudFollowsTheGame) {
  Start();
  game->numKills = 12;
  game->totalScore = 345;
  game->timeSurvived = holdout::DateTime{125};
  StepSeconds(0.25);
  auto text = [&](const Ref<UiLabel>& l) { return l->text; };
  EXPECT_EQ(text(screen->lbNumKills), "12");
  EXPECT_EQ(text(screen->lbScore), "345");
  EXPECT_EQ(text(screen->lbTimeSurvived), "02.05");
  EXPECT_EQ(text(screen->lbNumWaves), "WAVE " + std::to_string(game->numWave));
  // The first wave: its banner shows for 1.8 s; the zombies-left count waits for the wave's end.
  StepSeconds(4.2);
  ASSERT_EQ(game->numWave, 1);
  EXPECT_TRUE(screen->lbInfoWave->Owner().ActiveSelf());
  EXPECT_EQ(screen->lbInfoWave->text, "WAVE 1");
  EXPECT_FALSE(screen->lbNumLeft->Owner().ActiveSelf());
  StepSeconds(1.9);
  EXPECT_FALSE(screen->lbInfoWave->Owner().ActiveSelf());
  StepSeconds(holdout::GameLogic::WAVE_LENGTH);
  EXPECT_TRUE(screen->lbNumLeft->Owner().ActiveSelf());
  EXPECT_EQ(screen->lbNumLeft->text, std::to_string(game->getZombiesLeft()) + " LEFT");
  // The aim hint blinked for the first five seconds and is gone.
  EXPECT_FALSE(screen->spAimZone->ActiveSelf());
}

TEST_F(GameScreen, TheScopeButtonShowsTheZoomSliderWhichSetsTheRifle) {
  Start();
  holdout::Gun* gun = screen->gun.Get();
  ASSERT_NE(gun, nullptr);
  Tap(CentreOf("ScopeButton"));
  ASSERT_TRUE(gun->Zooming);
  EXPECT_TRUE(screen->slZoom->Owner().ActiveSelf());
  EXPECT_FALSE(screen->spMiniAIM->ActiveSelf());
  // A drag to the top of the slider: the strongest magnification.
  UiRect* box = screen->slZoom->Box();
  Vec2 top = Vec2(box->ToCanvas() * Vec3(box->LayoutSize().x / 2, box->LayoutSize().y, 1));
  world.GetInput().PointerDown(6, CentreOf("ZoomSlider"));
  Step();
  world.GetInput().PointerMove(6, top);
  Step();
  world.GetInput().PointerUp(6, top);
  StepSeconds(1);
  EXPECT_FLOAT_EQ(screen->slZoom->Value(), 1.0f);
  EXPECT_NEAR(gun->zoom, 5.0f, 0.01f);
  Tap(CentreOf("ScopeButton"));
  EXPECT_FALSE(gun->Zooming);
  EXPECT_FALSE(screen->slZoom->Owner().ActiveSelf());
  EXPECT_TRUE(screen->spMiniAIM->ActiveSelf());
}

TEST_F(GameScreen, WhileTheScopeIsUpThePlayersCamerasDrawOnlyWhatItsBarsLeaveOpen) {
  Start();
  Object* player = world.FindByTag(Manager::TAG_PLAYER);
  ASSERT_NE(player, nullptr);
  std::vector<Camera*> cameras = player->GetAllInDescendants<Camera>(true);
  ASSERT_EQ(cameras.size(), 2u) << "the view and the rifle's";
  for (Camera* c : cameras) EXPECT_EQ(c->visibleArea.width, 0) << "the whole screen";
  Tap(CentreOf("ScopeButton"));
  Step();
  for (Camera* c : cameras) {
    const Rect& a = c->visibleArea;
    EXPECT_EQ(a.x, 280);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.width, 720);
    EXPECT_EQ(a.height, 720);
  }
  // This frame's opaque bars cover the screen on either side of that area.
  bool left = false, right = false;
  for (const PictureDraw& d : Pictures::Queue()) {
    if (d.picture || d.color != Vec4(0, 0, 0, 1) || d.rect.y > 0 || d.rect.YMax() < 720) continue;
    left = left || (d.rect.x <= 0 && d.rect.XMax() >= 280);
    right = right || (d.rect.x <= 1000 && d.rect.XMax() >= 1280);
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
  Tap(CentreOf("ScopeButton"));
  Step();
  for (Camera* c : cameras) EXPECT_EQ(c->visibleArea.width, 0) << "the whole screen again";
}

TEST_F(GameScreen, TheBottomRowStaysClearOfTheAdvertBanner) {
  // A phone-sized screen (dpi 320): the banner is 100 pixels, so 100 canvas units at 720 high.
  world.GetScreen().dpi = 320;
  Start();
  const char* bottom[] = {"FireButton", "ScopeButton", "Radar"};
  std::vector<Vec2> before;
  for (const char* name : bottom) before.push_back(CentreOf(name));
  ads->Notifications().bannerLoaded.Raise();
  Step();
  const float banner = holdout::AdsController::GetHeightInPixels(holdout::BannerSize::Smart);
  ASSERT_FLOAT_EQ(banner, 100);
  for (size_t i = 0; i < std::size(bottom); ++i) {
    SCOPED_TRACE(bottom[i]);
    EXPECT_FLOAT_EQ(CentreOf(bottom[i]).y, before[i].y + banner);
    EXPECT_FLOAT_EQ(CentreOf(bottom[i]).x, before[i].x);
  }
  // A tap on the strip where the fire button's lower edge was no longer fires (the advert is there).
  holdout::Gun* gun = screen->gun.Get();
  ASSERT_NE(gun, nullptr);
  StepSeconds(3);  // past the rifle's first fire delay
  const int ammo = gun->AmmoIn;
  Tap(Vec2(before[0].x, 70));
  StepSeconds(0.5);
  EXPECT_EQ(gun->AmmoIn, ammo);
  Ads().HideBanner();
  Step();
  for (size_t i = 0; i < std::size(bottom); ++i) EXPECT_FLOAT_EQ(CentreOf(bottom[i]).y, before[i].y) << bottom[i];
  // The game-over panel's lowest button stays above it too.
  Ads().ShowBanner();
  game->OnDeadPlayer();  // no interstitial ready: the panel shows at once
  Step();
  Step();
  ASSERT_TRUE(Shows("GameOver"));
  const UiRect* lowest = world.FindByName("Leaderboard")->Get<UiRect>();
  EXPECT_GE(lowest->CanvasCentre().y - 0.5f * lowest->LayoutSize().y, banner);
}

TEST_F(GameScreen, SensitivityMapsTheSliderAndIsStored) {
  Start();
  holdout::FPSController* aim = screen->fpsController.Get();
  ASSERT_NE(aim, nullptr);
  EXPECT_FLOAT_EQ(aim->sensitivityX, 5.5f);  // the default slider value 0.5, applied at start
  for (auto [value, want] : {std::pair{0.0f, 1.0f}, {0.5f, 5.5f}, {1.0f, 10.0f}}) {
    screen->sensitivitySlider->SetValue(value);
    if (value == 0.5f) screen->ChangeSensitivity(value);
    EXPECT_FLOAT_EQ(aim->sensitivityX, want);
    EXPECT_FLOAT_EQ(aim->sensitivityY, want);
    EXPECT_FLOAT_EQ(world.Store().GetFloat(Manager::KEY_SENSITIVITY, -1), value);
  }
}

TEST_F(GameScreen, AStoredSensitivityEqualToTheSlidersOwnStillApplies) {
  world.Store().SetFloat(Manager::KEY_SENSITIVITY, 0);  // the slider starts at 0 too: no change notice
  Start();
  EXPECT_FLOAT_EQ(screen->fpsController->sensitivityX, 1.0f);
}

TEST_F(GameScreen, GameOverWaitsForItsInterstitialThenShowsThePanel) {
  Start();
  ads->interstitialReady = true;
  game->numKills = 7;
  game->totalScore = 90;
  game->OnDeadPlayer();
  Step();
  EXPECT_EQ(ads->Count("show-interstitial:GAME_OVER"), 1);
  EXPECT_TRUE(Panels().empty());  // nothing of the HUD while the advert shows
  EXPECT_FALSE(screen->gun->Owner().ActiveSelf());
  EXPECT_EQ(router->androidBackFunction, BackFunction::None);
  EXPECT_EQ(screen->lbZombiesKilled->text, "7 ZOMBIES KILLED");
  EXPECT_EQ(screen->lbFinalScore->text, "Score 90");
  Back();  // the back key does nothing on the game-over screen
  EXPECT_TRUE(Panels().empty());
  ads->Notifications().interstitialClosed.Raise();
  Step();
  EXPECT_EQ(Panels(), (std::vector<std::string>{"GameOver"}));
  // Retry starts a new game without an advert.
  eng::Ref<GUIGameLogic> before = screen;  // a new scene may reuse the old one's address
  Tap(CentreOf("Retry"));
  Step();
  EXPECT_EQ(ads->Count("show-interstitial:GAME_OVER"), 1);
  EXPECT_EQ(world.TimeScale(), 1);
  EXPECT_EQ(before.Get(), nullptr);
  EXPECT_NE(world.FindFirst<GUIGameLogic>(), nullptr);
}

TEST_F(GameScreen, TheContinueButtonGreysOutWithoutAVideoAndIsGoneAfterAContinue) {
  Start();
  holdout::StateButton* button = screen->btContinue.Get();
  UiGroup* group = button->Owner().Get<UiGroup>();
  game->OnDeadPlayer();
  Step();
  ASSERT_EQ(Panels(), (std::vector<std::string>{"GameOver"}));  // no interstitial ready: at once
  Tap(CentreOf("Continue"));  // no video: the loading panel comes and goes, the button greys out
  EXPECT_FALSE(screen->pnLoading->ActiveSelf());
  EXPECT_FLOAT_EQ(group->alpha, 0.6f);
  EXPECT_FALSE(group->interactable);
  EXPECT_TRUE(button->graphics->ActiveSelf());
  ads->Notifications().rewardedAvailabilityChanged.Raise(true);
  EXPECT_FLOAT_EQ(group->alpha, 1.0f);
  EXPECT_FALSE(button->graphics->ActiveSelf());
  // A video, rewarded: the game comes back at the wave reached, with that wave's kills and score.
  ads->rewardedAvailable = true;
  game->numWave = 3;
  game->numKillsLastWave = 9;
  game->scoreLastWave = 120;
  eng::Ref<GUIGameLogic> before = screen;  // a new scene may reuse the old one's address
  Tap(CentreOf("Continue"));
  EXPECT_EQ(ads->Count("show-rewarded:CONTINUE"), 1);
  EXPECT_TRUE(screen->pnLoading->ActiveSelf());
  ads->Notifications().rewardedGranted.Raise(holdout::AdReward{});
  ads->Notifications().rewardedClosed.Raise();
  Step(2);
  GUIGameLogic* next = world.FindFirst<GUIGameLogic>();
  ASSERT_EQ(before.Get(), nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->gameLogic->numWave, 2);  // the wave routine starts wave 3 again
  EXPECT_EQ(next->gameLogic->numKills, 9);
  EXPECT_EQ(next->gameLogic->totalScore, 120);
  EXPECT_TRUE(next->ContinueDisabled());
  EXPECT_FALSE(next->btContinue->Owner().ActiveSelf());
  ads->Notifications().rewardedAvailabilityChanged.Raise(false);
  EXPECT_FLOAT_EQ(next->btContinue->Owner().Get<UiGroup>()->alpha, 1.0f);  // ignored once continued
}

TEST_F(GameScreen, TheMenuButtonLeavesAfterItsInterstitialAndClearsThePause) {
  Start();
  StepSeconds(8);  // the first wave walks in
  ASSERT_GT(game->getZombiesLeft(), 0);
  ads->interstitialReady = true;
  screen->Pause();
  Step();
  Tap(CentreOf("Menu"));  // the pause panel's menu button
  EXPECT_EQ(ads->Count("show-interstitial:GO_MENU"), 1);
  EXPECT_EQ(Panels(), (std::vector<std::string>{"Loading"}));
  // Nothing of the game runs behind the advert: the zombies stand, the clock
  // stands, nobody dies, and the back key has nothing to resume.
  auto zombies = [&] {
    std::vector<Vec3> at;
    for (Object* o : world.LiveObjects())
      if (o->Tag() == Manager::TAG_ENEMY && o->ActiveInHierarchy()) at.push_back(o->Position());
    return at;
  };
  const auto standing = zombies();
  ASSERT_FALSE(standing.empty());
  const int64_t survived = game->timeSurvived.seconds;
  const int left = game->getZombiesLeft();
  Step(90 * 60);  // a minute and a half of real time (game time stands still)
  Back();
  EXPECT_EQ(world.TimeScale(), 0);
  EXPECT_EQ(zombies(), standing);
  EXPECT_EQ(game->timeSurvived.seconds, survived);
  EXPECT_EQ(game->getZombiesLeft(), left);
  EXPECT_TRUE(game->isAlive);
  for (const auto& event : analytics->events) EXPECT_NE(event.id, holdout::AnalyticsManager::maxWaveId);
  EXPECT_EQ(ads->Count("show-interstitial:GAME_OVER"), 0);
  EXPECT_EQ(Panels(), (std::vector<std::string>{"Loading"}));
  EXPECT_EQ(world.CurrentScene(), Manager::SCENE_GAME);
  // The advert closes: the menu, at time scale 1, with no pause carried over.
  ads->Notifications().interstitialClosed.Raise();
  Step(2);
  EXPECT_EQ(world.CurrentScene(), Manager::SCENE_MENU);
  EXPECT_EQ(world.TimeScale(), 1);
  EXPECT_FALSE(manager->isGamePaused);
}

TEST_F(GameScreen, WithoutAnInterstitialTheMenuButtonLeavesAtOnce) {
  Start();
  screen->Pause();
  Step();
  Tap(CentreOf("Menu"));
  Step();
  EXPECT_EQ(world.CurrentScene(), Manager::SCENE_MENU);
  EXPECT_EQ(world.TimeScale(), 1);
  EXPECT_FALSE(manager->isGamePaused);
}

// The service may send the grant and the close of a rewarded video in either
// order; the player sees the same thing: the loading panel until the game
// comes back at the wave reached.
class ContinueOrder : public GameScreen, public testing::WithParamInterface<bool> {};

TEST_P(ContinueOrder, AnEarnedContinueShowsTheSameScreenWhicheverNotificationComesFirst) {
  const bool grantFirst = GetParam();
  Start();
  game->OnDeadPlayer();
  Step();
  ASSERT_EQ(Panels(), (std::vector<std::string>{"GameOver"}));
  ads->rewardedAvailable = true;
  game->numWave = 4;
  game->numKillsLastWave = 11;
  game->scoreLastWave = 150;
  eng::Ref<GUIGameLogic> before = screen;
  Tap(CentreOf("Continue"));
  ASSERT_EQ(ads->Count("show-rewarded:CONTINUE"), 1);
  auto& n = ads->Notifications();
  if (grantFirst) n.rewardedGranted.Raise(holdout::AdReward{"Continue", 1});
  else n.rewardedClosed.Raise();
  EXPECT_TRUE(screen->pnLoading->ActiveSelf());
  if (!grantFirst) {
    StepSeconds(holdout::AdsController::kLateRewardSeconds * 0.5);
    EXPECT_TRUE(Shows("Loading")) << "the close waits for the grant";
  }
  if (grantFirst) n.rewardedClosed.Raise();
  else n.rewardedGranted.Raise(holdout::AdReward{"Continue", 1});
  ASSERT_NE(before.Get(), nullptr) << "the game reloads in the next frame";
  EXPECT_TRUE(before->pnLoading->ActiveSelf()) << "up until the game reloads";
  Step(2);
  GUIGameLogic* next = world.FindFirst<GUIGameLogic>();
  ASSERT_EQ(before.Get(), nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->gameLogic->numKills, 11);
  EXPECT_EQ(next->gameLogic->totalScore, 150);
  EXPECT_TRUE(next->ContinueDisabled());
}

INSTANTIATE_TEST_SUITE_P(Orders, ContinueOrder, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "GrantedThenClosed" : "ClosedThenGranted"); });

TEST_F(GameScreen, AVideoClosedWithoutItsRewardLeavesThePlayerOnTheGameOverPanelForGood) {
  Start();
  game->OnDeadPlayer();
  Step();
  ads->rewardedAvailable = true;
  Tap(CentreOf("Continue"));
  ads->Notifications().rewardedClosed.Raise();
  StepSeconds(holdout::AdsController::kLateRewardSeconds + 0.1);
  EXPECT_EQ(Panels(), (std::vector<std::string>{"GameOver"}));
  // A grant long after the close (the player may already be choosing) continues nothing.
  eng::Ref<GUIGameLogic> still = screen;
  ads->Notifications().rewardedGranted.Raise(holdout::AdReward{"Continue", 1});
  Step(2);
  EXPECT_EQ(still.Get(), screen);
  EXPECT_EQ(Panels(), (std::vector<std::string>{"GameOver"}));
  EXPECT_FALSE(manager->IsPlayerContinue());
}

TEST(StateButtonAlone, WithoutAGroupOnlyActivateHidesTheMarker) {
  World world;
  holdout::StateButton* button = nullptr;
  Object* marker = nullptr;
  world.BuildNow([&] {
    button = world.CreateObject("Continue")->Add<holdout::StateButton>();
    marker = world.CreateObject("Marker");
    button->graphics = marker;
  });
  button->Deactivate();
  EXPECT_TRUE(marker->ActiveSelf());
  marker->SetActive(false);
  button->Deactivate();
  EXPECT_FALSE(marker->ActiveSelf());  // no group: nothing at all
  marker->SetActive(true);
  button->Activate();
  EXPECT_FALSE(marker->ActiveSelf());
}

}  // namespace
