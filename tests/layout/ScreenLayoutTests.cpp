// Every screen of the game at every screen shape it may meet: phones (19.5:9
// to 21:9), tablets (4:3, 3:2), desktop windows of any size, a window taller
// than wide. One table of sizes by screens: each screen is reached as a
// player reaches it, in the real scenes, and its elements (the list
// --dump-layout writes) must lie on the screen, keep their texts inside
// their boxes and leave no two controls (or a control and the advert
// banner) on top of one another. A new screen joins with one line.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ControlsHint.h"
#include "app/Manager.h"
#include "app/PlayerSettings.h"
#include "app/SettingsManager.h"
#include "gameplay/GameLogic.h"
#include "gameplay/Spawner.h"
#include "gameplay/StatusZombie.h"
#include "layout/LayoutWorld.h"
#include "sdk/ads/HouseAds.h"
#include "sdk/leaderboard/LocalLeaderboard.h"
#include "services/AdsController.h"
#include "services/ManagerServices.h"
#include "ui/game/GUIGameLogic.h"
#include "ui/menu/GUIMenuLogic.h"
#include "ui/settings/SettingsPanel.h"

using namespace holdout;
using testing_support::LayoutWorld;

namespace {

struct Size {
  int width, height;
};
const Size kSizes[] = {{640, 360},   {640, 480},   {800, 600},   {1024, 768},  {1280, 720},  {1440, 960},
                       {2048, 1536}, {2400, 1080}, {2560, 1080}, {3840, 2160}, {720, 1280}, {560, 700}};

// The menu after the first visit (no rate prompt), the banner up.
void Menu(LayoutWorld& w) {
  w.world.Store().SetInt(SettingsManager::KEY_RATE_COUNTER, 1);
  w.Start(Manager::SCENE_MENU);
  w.Run(1);
}
// A game under way, the HUD up with its wave banner.
void Game(LayoutWorld& w) {
  w.world.Store().SetInt(app::ControlsHint::KEY_SHOWN, 1);
  w.Start(Manager::SCENE_GAME);
  w.Run(4.5);
}
GUIGameLogic& Screen(LayoutWorld& w) { return *w.world.FindFirst<GUIGameLogic>(); }
SettingsPanel& Settings(LayoutWorld& w) { return *w.world.FindFirst<SettingsPanel>(); }
// Game over, as the interstitial closes (or at once without consent).
void GameOver(LayoutWorld& w) {
  Game(w);
  w.world.FindFirst<GameLogic>()->OnDeadPlayer();
  w.Run(2.2);
  w.services.ads->Close();
  w.Run(0.2);
}

// A past best of 3 kills by wave 2, then a game over at wave 12 with 120 kills: the new best's badge shows.
void GameOverWithNewBest(LayoutWorld& w) {
  w.world.Store().SetInt(PlayerSettings::KEY_PLAYER_NAME_ASKED, 1);  // the name prompt was answered before
  w.world.Store().SetInt("BEST_SCORE", 3);
  w.world.Store().SetInt("BEST_WAVE", 2);
  Game(w);
  GameLogic& game = *w.world.FindFirst<GameLogic>();
  game.numKills = 120;
  game.numWave = 12;
  game.totalScore = 98765;
  game.OnDeadPlayer();
  w.Run(2.2);
  w.services.ads->Close();
  w.Run(0.2);
}
// A game with zombies close by behind and beside the player: their edge markers show.
void ThreatMarkers(LayoutWorld& w) {
  Game(w);
  for (eng::Vec3 at : {eng::Vec3(0, 0, -8), eng::Vec3(12, 0, 1), eng::Vec3(-9, 0, -5)}) {
    eng::Object* zombie = w.world.CreateObject("CloseZombie");
    zombie->Add<StatusZombie>();
    zombie->SetPosition(at);
    Spawner::OnSpawn.Raise(zombie);
  }
  w.Run(0.2);
}

struct ScreenCase {
  const char* name;
  bool consent;  // accepted earlier: the services run and the advert banner shows
  std::function<void(LayoutWorld&)> reach;
  std::vector<const char*> panels;  // what must be showing (the case reached its screen)
};

const ScreenCase kScreens[] = {
    {"Consent", false, [](LayoutWorld& w) { w.Start(Manager::SCENE_MENU), w.Run(0.5); }, {"Consent"}},
    {"RatePrompt", true, [](LayoutWorld& w) { w.Start(Manager::SCENE_MENU), w.Run(1); }, {"Rate", "AdvertBanner"}},
    {"Menu", true, Menu, {"Menu", "AdvertBanner"}},
    {"MenuWithBest", true,
     [](LayoutWorld& w) { w.world.Store().SetInt("BEST_SCORE", 1234), w.world.Store().SetInt("BEST_WAVE", 56), Menu(w); },
     {"Menu", "AdvertBanner"}},
    {"ExitPanel", true, [](LayoutWorld& w) { Menu(w), w.world.GetInput().PressBack(), w.Run(0.2); }, {"Exit"}},
    {"Loading", true, [](LayoutWorld& w) { Menu(w), w.world.FindFirst<GUIMenuLogic>()->ShowLoading(), w.Run(0.1); },
     {"Loading"}},
    {"Hud", false, Game, {"HUD"}},
    {"HudWithBanner", true, Game, {"HUD", "AdvertBanner"}},
    {"Scope", true, [](LayoutWorld& w) { Game(w), Screen(w).Scope(), w.Run(0.5); }, {"HUD", "AdvertBanner"}},
    {"Pause", true, [](LayoutWorld& w) { Game(w), Screen(w).Pause(), w.Run(0.2); }, {"Pause"}},
    {"SettingsFromMenu", true, [](LayoutWorld& w) { Menu(w), w.world.FindFirst<GUIMenuLogic>()->ShowSettings(), w.Run(0.2); },
     {"Settings", "AdvertBanner"}},
    {"SettingsFromPause", true,
     [](LayoutWorld& w) { Game(w), Screen(w).Pause(), Screen(w).ShowSettings(), w.Run(0.2); }, {"Settings"}},
    {"SettingsConfirm", true,
     [](LayoutWorld& w) { Game(w), Screen(w).Pause(), Screen(w).ShowSettings(), Settings(w).AskDeleteData(), w.Run(0.2); },
     {"SettingsConfirm"}},
    {"GameOver", true, GameOver, {"GameOver", "AdvertBanner"}},
    {"GameOverNewBest", true, GameOverWithNewBest, {"GameOver", "AdvertBanner"}},
    {"GameOverNewBestNoBanner", false, GameOverWithNewBest, {"GameOver"}},
    {"ThreatMarkers", true, ThreatMarkers, {"HUD", "AdvertBanner"}},
    {"NamePrompt", true,
     [](LayoutWorld& w) {
       Game(w), w.world.FindFirst<GameLogic>()->numKills = 5, w.world.FindFirst<GameLogic>()->OnDeadPlayer();
       w.Run(2.2), w.services.ads->Close(), w.Run(0.2);
     },
     {"NamePrompt", "GameOver"}},
    {"ContinueVideo", true, [](LayoutWorld& w) { GameOver(w), Screen(w).Continue(), w.Run(1); }, {"RewardedVideo"}},
    {"Interstitial", true,
     [](LayoutWorld& w) { Game(w), w.world.FindFirst<GameLogic>()->OnDeadPlayer(), w.Run(0.5); },
     {"Interstitial"}},
    {"Leaderboard", true, [](LayoutWorld& w) { GameOver(w), Screen(w).ShowLeaderboard(), w.Run(0.5); },
     {"Leaderboard"}},
    {"ControlsHint", false, [](LayoutWorld& w) { w.Start(Manager::SCENE_GAME), w.Run(1.5); }, {"HUD"}},
    {"ControlsHintMouse", false,
     [](LayoutWorld& w) { w.controls = app::DesktopControls(true), w.Start(Manager::SCENE_GAME), w.Run(1.5); },
     {"HUD"}},
};

class EveryScreenAtEverySize : public testing::TestWithParam<std::tuple<Size, size_t>> {};

TEST_P(EveryScreenAtEverySize, KeepsItsControlsOnScreenApartAndItsTextsInTheirBoxes) {
  const auto [size, index] = GetParam();
  const ScreenCase& screen = kScreens[index];
  LayoutWorld w(size.width, size.height, screen.consent);
  screen.reach(w);
  const std::vector<eng::UiElement> elements = w.Elements();
  for (const char* panel : screen.panels)
    ASSERT_TRUE(std::any_of(elements.begin(), elements.end(), [&](const eng::UiElement& e) { return e.panel == panel; }))
        << screen.name << " did not reach its " << panel;
  const eng::Screen& s = w.world.GetScreen();
  for (const std::string& fault : testing_support::LayoutFaults(elements, s.width, s.height)) ADD_FAILURE() << fault;
}

std::string CaseName(const testing::TestParamInfo<std::tuple<Size, size_t>>& info) {
  const auto [size, index] = info.param;
  return std::string(kScreens[index].name) + "_" + std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The near-zombie markers at the edge, for zombies all around the player
// (each shown marker sits where the edge meets its direction), must stay
// clear of the radar and of every HUD control, with the banner up or not.
class ThreatMarkersAtEverySize : public testing::TestWithParam<std::tuple<Size, bool>> {};

TEST_P(ThreatMarkersAtEverySize, StayClearOfTheRadarAndTheControls) {
  const auto [size, banner] = GetParam();
  LayoutWorld w(size.width, size.height, banner);
  Game(w);
  constexpr int kDirections = 48;
  for (int i = 0; i < kDirections; ++i) {
    const float angle = 6.2831853f * static_cast<float>(i) / kDirections;
    for (float distance : {3.0f, 14.0f}) {  // the smallest and the largest marker
      eng::Object* zombie = w.world.CreateObject("CloseZombie");
      zombie->Add<StatusZombie>();
      zombie->SetPosition(eng::Vec3(std::sin(angle), 0, std::cos(angle)) * distance + eng::Vec3(0, i % 3 == 0 ? 6.0f : 0, 0));
      Spawner::OnSpawn.Raise(zombie);
    }
  }
  w.Run(0.2);
  const std::vector<eng::UiElement> elements = w.Elements();
  std::vector<eng::UiElement> markers, controls;
  for (const eng::UiElement& e : elements) {
    if (e.name.rfind("ThreatMarker", 0) == 0) markers.push_back(e);
    else if (e.panel == "HUD" && (e.kind == "button" || e.kind == "slider" || e.name == "Radar")) controls.push_back(e);
  }
  ASSERT_GT(markers.size(), 20u) << "the zombies out of sight have markers";
  ASSERT_TRUE(std::any_of(controls.begin(), controls.end(), [](const eng::UiElement& e) { return e.name == "Radar"; }));
  ASSERT_TRUE(std::any_of(controls.begin(), controls.end(), [](const eng::UiElement& e) { return e.name == "FireButton"; }));
  for (const eng::UiElement& m : markers)
    for (const eng::UiElement& c : controls) {
      const bool apart = m.rect.XMax() <= c.rect.XMin() || c.rect.XMax() <= m.rect.XMin() ||
                         m.rect.YMax() <= c.rect.YMin() || c.rect.YMax() <= m.rect.YMin();
      EXPECT_TRUE(apart) << "a marker at [" << m.rect.x << " " << m.rect.y << " " << m.rect.width << " "
                         << m.rect.height << "] is over " << c.path;
    }
  for (const eng::UiElement& m : markers) {
    EXPECT_GE(m.rect.XMin(), 0);
    EXPECT_GE(m.rect.YMin(), 0);
    EXPECT_LE(m.rect.XMax(), w.world.GetScreen().width);
    EXPECT_LE(m.rect.YMax(), w.world.GetScreen().height);
  }
}

std::string MarkerCaseName(const testing::TestParamInfo<std::tuple<Size, bool>>& info) {
  const auto [size, banner] = info.param;
  return std::to_string(size.width) + "x" + std::to_string(size.height) + (banner ? "_Banner" : "");
}

INSTANTIATE_TEST_SUITE_P(Layout, ThreatMarkersAtEverySize, testing::Combine(testing::ValuesIn(kSizes), testing::Bool()),
                         MarkerCaseName);

INSTANTIATE_TEST_SUITE_P(Layout, EveryScreenAtEverySize,
                         testing::Combine(testing::ValuesIn(kSizes), testing::Range(size_t{0}, std::size(kScreens))),
                         CaseName);

}  // namespace
