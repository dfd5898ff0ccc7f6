// The desktop bindings with the offline services on the real game scene: at
// game over the game-over panel waits for its interstitial, L opens the leaderboard,
// and while an overlay shows it takes the keys and clicks, not the game.
#include <gtest/gtest.h>

#include "app/PlayerSettings.h"
#include "DesktopControls.h"
#include "content/Content.h"
#include "engine/audio/AudioSystem.h"
#include "gameplay/GameLogic.h"
#include "player/FPSController.h"
#include "sdk/OfflineServices.h"
#include "sdk/leaderboard/LocalLeaderboard.h"
#include "support/GameFixture.h"
#include "support/InputEvents.h"
#include "ui/game/GUIGameLogic.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"

using namespace holdout;
using eng::InputEvent;
using eng::Key;

namespace {

InputEvent Press(Key key) { return testing_support::KeyEvent(key); }

class DesktopServices : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    eng::AudioSystem::DisableDevice();
    world.Store().SetInt(Manager::COPPA_ALREADY_SHOWED, 100);
    world.Store().SetInt(sdk::HouseAds::kFirstPlayKey, 0);  // a player past the first minutes' advert cap
    world.Store().SetInt(PlayerSettings::KEY_PLAYER_NAME_ASKED, 1);  // and past the name prompt
    services = sdk::InstallOfflineServices(sdk::ResolveSettings({}, std::string("Ada"), 1.0, 0.2));
    content::RegisterScenes(world);
    content::StartAt(world, Manager::SCENE_GAME);
    StepSeconds(1);  // the first adverts have loaded
    logic = world.FindFirst<GameLogic>();
    screen = world.FindFirst<GUIGameLogic>();
    ASSERT_NE(logic, nullptr);
    ASSERT_NE(screen, nullptr);
  }
  bool GameOverShown() const { return screen->pnGameOver->ActiveInHierarchy(); }
  void TearDown() override { sdk::UninstallServices(); }
  void Send(const InputEvent& e) {
    controls.Handle(world, e);
    Step(1);
  }

  sdk::OfflineServices services;
  app::DesktopControls controls;
  GameLogic* logic = nullptr;
  GUIGameLogic* screen = nullptr;
};

TEST_F(DesktopServices, TheGameOverPanelWaitsForItsInterstitialAndEnterWaitsWithIt) {
  ASSERT_TRUE(services.ads->IsInterstitialReady());
  // The kills mark this game: a new game's logic may be allocated at the old
  // one's address, so the pointer alone cannot tell the two apart.
  logic->numKills = 7;
  logic->OnDeadPlayer();
  EXPECT_EQ(services.ads->Shown(), sdk::AdShowing::Interstitial);
  EXPECT_FALSE(GameOverShown());
  Send(Press(Key::Enter));
  ASSERT_EQ(world.FindFirst<GameLogic>(), logic) << "Enter went to the advert, not to a new game";
  EXPECT_EQ(logic->numKills, 7) << "Enter went to the advert, not to a new game";
  StepSeconds(2.1);
  Send(Press(Key::Escape));  // the close button works now
  Step(1);
  EXPECT_EQ(services.ads->Shown(), sdk::AdShowing::None);
  EXPECT_TRUE(GameOverShown());
  Send(Press(Key::Enter));
  Step(1);
  GameLogic* next = world.FindFirst<GameLogic>();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->numKills, 0) << "a new game";
}

TEST_F(DesktopServices, LAtGameOverOpensTheLeaderboardWithTheNewBestAndEscapeClosesIt) {
  // The kills are set before the death, because the row checked below must carry this run's 9.
  logic->numKills = 9;
  logic->OnDeadPlayer();
  // The interstitial has to be sat out and closed first, as the panel only appears after it.
  StepSeconds(2.1);
  Send(Press(Key::Escape));
  Step(1);
  ASSERT_TRUE(GameOverShown());
  Send(Press(Key::L));
  ASSERT_TRUE(services.leaderboard->Showing());
  const sdk::LeaderboardView& view = *services.leaderboard->Shown();
  ASSERT_EQ(view.top.size(), 1u);
  EXPECT_EQ(view.top[0].kills, 9);
  EXPECT_EQ(view.top[0].name, "Ada");
  EXPECT_TRUE(view.top[0].own);
  EXPECT_TRUE(world.GetInput().Suspended()) << "the game's touches stop under the overlay";
  // On the bare game-over panel Enter starts a new game; with the leaderboard on top the same key
  // is used up by closing it.
  Send(Press(Key::Enter));
  EXPECT_FALSE(services.leaderboard->Showing()) << "the key closed the overlay";
  EXPECT_EQ(world.FindFirst<GameLogic>(), logic) << "and did not start a game";
}

TEST_F(DesktopServices, WhileAnOverlayShowsTheRifleDoesNotFire) {
  Gun* gun = world.FindByTag(Manager::TAG_PLAYER)->Get<GunHandle>()->CurrentGun.Get();
  ASSERT_NE(gun, nullptr);
  StepSeconds(1);
  manager = world.FindFirst<Manager>();
  manager->managerServices->ShowLeaderboard();
  const float before = gun->timefire;
  Send(Press(Key::Space));
  EXPECT_EQ(gun->timefire, before) << "Space went to the overlay";
  EXPECT_TRUE(services.leaderboard->Showing());
  eng::InputEvent click = testing_support::Click(eng::MouseButton::Left, static_cast<float>(world.GetScreen().width) * 0.75f);
  click.captured = true;  // as it was while the game played
  Send(click);
  EXPECT_EQ(gun->timefire, before) << "so did the click, which closed it";
  EXPECT_FALSE(services.leaderboard->Showing());
}

// The breath target is 0 while Shift is down and 1 once it is up. If the overlay swallowed the
// release as it does presses, the target would stay at 0 after the player let go.
TEST_F(DesktopServices, AKeyHeldWhenAnOverlayOpensIsReleasedForTheGame) {
  GunHandle* handle = world.FindByTag(Manager::TAG_PLAYER)->Get<GunHandle>();
  FPSController* motor = handle->CurrentGun->FPSmotor.Get();
  ASSERT_NE(motor, nullptr);
  Send(testing_support::KeyEvent(Key::LeftShift));
  EXPECT_FLOAT_EQ(motor->BreathHolderValTarget(), 0.0f);
  world.FindFirst<Manager>()->managerServices->ShowLeaderboard();
  Send(testing_support::KeyEvent(Key::LeftShift, false));
  EXPECT_FLOAT_EQ(motor->BreathHolderValTarget(), 1.0f) << "the release reached the rifle";
}

}  // namespace
