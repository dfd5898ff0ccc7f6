// The settings panel in the real scenes: each control's effect and the
// value it stores, the defaults of a fresh store, the bullet camera off, and
// the privacy actions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "DesktopControls.h"
#include "actioncamera/AS_ActionCamera.h"
#include "app/Manager.h"
#include "app/PlayerSettings.h"
#include "app/SettingsManager.h"
#include "content/Content.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "gameplay/GameLogic.h"
#include "player/FPSController.h"
#include "sdk/OfflineServices.h"
#include "sdk/leaderboard/LocalLeaderboard.h"
#include "services/AdsController.h"
#include "services/AnalyticsManager.h"
#include "services/ManagerServices.h"
#include "support/TempFolder.h"
#include "ui/game/GUIGameLogic.h"
#include "ui/menu/GUIMenuLogic.h"
#include "ui/settings/SettingsPanel.h"
#include "ControlsHint.h"

using namespace holdout;

namespace {

class Settings : public testing::Test {
 protected:
  Settings() {
    Manager::ResetForTests();
    world.MakeCurrent();
    eng::AudioSystem::DisableDevice();
    world.GetRandom().Seed(7);
    world.Store().SetInt(Manager::COPPA_ALREADY_SHOWED, 100);
    world.Store().SetInt(SettingsManager::KEY_RATE_COUNTER, 1);
    world.Store().SetInt(app::ControlsHint::KEY_SHOWN, 1);
    services = sdk::InstallOfflineServices(sdk::ResolveSettings(folder.Path(), std::string("Ada"), 1.0, 0.2));
    content::RegisterScenes(world);
  }
  ~Settings() override {
    sdk::UninstallServices();
    Manager::ResetForTests();
  }
  void Run(double seconds, const std::function<void()>& each = {}) {
    const double end = world.GetClock().SessionTime() + seconds - 1e-9;
    while (world.GetClock().SessionTime() < end) {
      if (each) each();
      world.Frame(1.0f / 30.0f);
    }
  }
  void Start(int scene, double seconds) {
    content::StartAt(world, scene);
    Run(seconds);
  }
  SettingsPanel& Panel() { return *world.FindFirst<SettingsPanel>(); }
  // The pause panel's settings, in a game under way.
  void OpenFromPause() {
    Start(Manager::SCENE_GAME, 4.5);
    world.FindFirst<GUIGameLogic>()->Pause();
    world.FindFirst<GUIGameLogic>()->ShowSettings();
    Run(0.1);
  }

  testing_support::TempFolder folder{"settings"};
  eng::World world;
  sdk::OfflineServices services;
};

TEST_F(Settings, AFreshStoreReadsTheDefaults) {
  EXPECT_FLOAT_EQ(PlayerSettings::Volume(), 1.0f);
  EXPECT_FALSE(PlayerSettings::Muted());
  EXPECT_FALSE(PlayerSettings::InvertY());
  EXPECT_TRUE(PlayerSettings::BulletCamera());
  EXPECT_EQ(PlayerSettings::GetQuality(), PlayerSettings::Quality::Auto);
  EXPECT_FLOAT_EQ(PlayerSettings::Sensitivity(), 0.5f);
  world.Store().SetFloat(PlayerSettings::KEY_VOLUME, 7.0f);
  world.Store().SetInt(PlayerSettings::KEY_QUALITY, 9);
  EXPECT_FLOAT_EQ(PlayerSettings::Volume(), 1.0f);
  EXPECT_EQ(PlayerSettings::GetQuality(), PlayerSettings::Quality::Auto);
}

// Each control, used on the pause panel's settings: what it stores and what it changes at once.
struct ControlCase {
  const char* name;
  std::function<void(SettingsPanel&)> use;
  const char* key;
  float stored;
  std::function<bool(eng::World&)> applied;
};

FPSController& Aim(eng::World& w) { return *w.FindFirst<FPSController>(); }

const ControlCase kControls[] = {
    {"Volume", [](SettingsPanel& p) { p.volumeSlider->SetValue(0.3f); }, PlayerSettings::KEY_VOLUME, 0.3f,
     [](eng::World& w) { return eng::AudioSystem::Of(w).ListenerGain() == 0.3f; }},
    {"Mute", [](SettingsPanel& p) { p.ToggleMute(); }, PlayerSettings::KEY_MUTED, 1,
     [](eng::World& w) { return eng::AudioSystem::Of(w).ListenerGain() == 0.0f; }},
    {"InvertY", [](SettingsPanel& p) { p.ToggleInvertY(); }, PlayerSettings::KEY_INVERT_Y, 1,
     [](eng::World& w) { return Aim(w).invertY; }},
    {"Sensitivity", [](SettingsPanel& p) { p.sensitivitySlider->SetValue(1.0f); }, Manager::KEY_SENSITIVITY, 1.0f,
     [](eng::World& w) { return Aim(w).sensitivityX == 10.0f && Aim(w).sensitivityY == 10.0f; }},
    {"BulletCamera", [](SettingsPanel& p) { p.ToggleBulletCamera(); }, PlayerSettings::KEY_BULLET_CAMERA, 0,
     [](eng::World&) { return !PlayerSettings::BulletCamera(); }},
    {"Quality", [](SettingsPanel& p) { p.NextQuality(); }, PlayerSettings::KEY_QUALITY, 1,
     [](eng::World&) { return PlayerSettings::GetQuality() == PlayerSettings::Quality::Low; }},
};

class EachControl : public Settings, public testing::WithParamInterface<ControlCase> {};

TEST_P(EachControl, IsAppliedAtOnceAndStored) {
  const ControlCase& c = GetParam();
  OpenFromPause();
  ASSERT_TRUE(Panel().Showing());
  c.use(Panel());
  EXPECT_TRUE(c.applied(world)) << c.name;
  const float stored = world.Store().HasKey(c.key) && world.Store().GetFloat(c.key, -1) != -1
                           ? world.Store().GetFloat(c.key, -1)
                           : static_cast<float>(world.Store().GetInt(c.key, -1));
  EXPECT_FLOAT_EQ(stored, c.stored) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Settings, EachControl, testing::ValuesIn(kControls),
                         [](const testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

TEST_F(Settings, StoredSettingsTakeEffectInTheNextScene) {
  world.Store().SetFloat(PlayerSettings::KEY_VOLUME, 0.25f);
  world.Store().SetInt(PlayerSettings::KEY_INVERT_Y, 1);
  Start(Manager::SCENE_GAME, 1);
  EXPECT_FLOAT_EQ(eng::AudioSystem::Of(world).ListenerGain(), 0.25f);
  EXPECT_TRUE(Aim(world).invertY);
}

TEST_F(Settings, TheMenusSettingsButtonOpensThePanelAndTheBackKeyClosesIt) {
  Start(Manager::SCENE_MENU, 1);
  GUIMenuLogic& menu = *world.FindFirst<GUIMenuLogic>();
  menu.ShowSettings();
  Run(0.1);
  EXPECT_TRUE(Panel().Showing());
  EXPECT_FALSE(menu.pnMenu->ActiveSelf());
  world.GetInput().PressBack();
  Run(0.1);
  EXPECT_FALSE(Panel().Showing());
  EXPECT_TRUE(menu.pnMenu->ActiveSelf());
  world.GetInput().PressBack();  // the main panel's back key again: the exit confirmation
  Run(0.1);
  EXPECT_TRUE(menu.pnExit->ActiveSelf());
}

// An upward drag on the left half raises the view; inverted, it lowers it.
TEST_F(Settings, InvertedLookTurnsAnUpwardDragDown) {
  Start(Manager::SCENE_GAME, 4.5);
  for (bool invert : {false, true}) {
    FPSController& aim = Aim(world);
    aim.invertY = invert;
    const float before = aim.Owner().Forward().y;
    eng::Input& input = world.GetInput();
    input.PointerDown(1, eng::Vec2(300, 200));
    Run(0.1);
    for (int i = 1; i <= 10; ++i) {
      input.PointerMove(1, eng::Vec2(300, 200 + 8.0f * i));
      Run(1.0 / 30.0);
    }
    input.PointerUp(1, eng::Vec2(300, 280));
    Run(0.1);
    const float after = aim.Owner().Forward().y;
    if (invert) EXPECT_LT(after, before - 0.01f);
    else EXPECT_GT(after, before + 0.01f);
  }
}

// Off: the presets' calls still come (they shape the shot itself), but the view is never
// handed over and the game never slows down; on, the same calls do both.
TEST_F(Settings, WithTheBulletCameraOffAShotNeitherSlowsTheGameNorTakesTheView) {
  Start(Manager::SCENE_GAME, 1);
  for (bool on : {true, false}) {
    world.Store().SetInt(PlayerSettings::KEY_BULLET_CAMERA, on ? 1 : 0);
    AS_ActionCamera& cam = *world.FindFirst<AS_ActionCamera>();
    float lowest = 1;
    cam.ActionBullet(1.2f);
    cam.Slowmotion(0.1f, 0.5f);
    Run(0.3, [&] { lowest = std::min(lowest, world.GetClock().timeScale); });
    EXPECT_EQ(cam.InAction, on);
    if (on) EXPECT_LT(lowest, 0.5f);
    else EXPECT_EQ(lowest, 1.0f);
    cam.ClearTarget();
    Run(1);
    world.SetTimeScale(1);
  }
}

TEST_F(Settings, WithdrawingConsentStopsTheServicesNowAndAtTheNextLaunch) {
  OpenFromPause();
  Manager& manager = *Manager::Instance();
  ASSERT_TRUE(manager.ads->Initialized());
  Panel().AskWithdrawConsent();
  EXPECT_EQ(Panel().Pending(), SettingsPanel::Confirmation::WithdrawConsent);
  EXPECT_EQ(world.Store().GetInt(Manager::COPPA_ALREADY_SHOWED, -1), 100);  // nothing before the confirmation
  Panel().Confirm();
  EXPECT_EQ(world.Store().GetInt(Manager::COPPA_ALREADY_SHOWED, -1), 0);
  EXPECT_FALSE(manager.ads->Initialized());
  EXPECT_FALSE(manager.analyticsManager->Initialized());
  EXPECT_FALSE(manager.managerServices->Running());
  bool shown = false;
  manager.ads->ShowInterstitial("GAME_OVER", [&] { shown = true; });
  EXPECT_TRUE(shown);  // at once: no advert
  EXPECT_EQ(services.ads->Shown(), sdk::AdShowing::None);
}

TEST_F(Settings, DeletingMyDataEmptiesTheScoresTheOutboxAndTheAnalyticsLog) {
  OpenFromPause();
  services.leaderboard->ReportScore(5, ManagerServices::leaderboardId, {});
  Run(0.2);
  auto board = [&] { return sdk::LocalLeaderboard(folder.Path(), "Ada").ViewOf(ManagerServices::leaderboardId).top; };
  ASSERT_FALSE(board().empty());
  const auto log = folder.Path() / "analytics.jsonl";
  std::ofstream(log) << "{}\n";
  Panel().AskDeleteData();
  Panel().CancelConfirm();
  EXPECT_TRUE(std::filesystem::exists(log));
  Panel().AskDeleteData();
  Panel().Confirm();
  EXPECT_FALSE(std::filesystem::exists(log));
  EXPECT_TRUE(board().empty());
}

// The graphics quality reaches the window's renderer at once (here a renderer
// without a GL context: it keeps the quality asked for, drawing nothing).
class GraphicsQuality : public Settings {
 protected:
  GraphicsQuality() : renderer(world.AddModule(std::make_unique<eng::Renderer>())) {}
  eng::Renderer& renderer;
};

TEST_F(GraphicsQuality, EachStepOfTheSettingIsDrawnAtOnceAndStored) {
  OpenFromPause();
  EXPECT_TRUE(renderer.AutoQuality()) << "auto on a fresh store";
  EXPECT_EQ(renderer.AutoController().RungIndex(), 0);
  struct Step {
    PlayerSettings::Quality stored;
    bool automatic;
    float scale;
    int detail;
  };
  const Step steps[] = {{PlayerSettings::Quality::Low, false, 0.5f, 2},
                        {PlayerSettings::Quality::Medium, false, 0.75f, 1},
                        {PlayerSettings::Quality::High, false, 1.0f, 0},
                        {PlayerSettings::Quality::Auto, true, 1.0f, 0},  // auto starts from what high drew
                        {PlayerSettings::Quality::Low, false, 0.5f, 2}};
  for (const Step& step : steps) {
    Panel().NextQuality();
    SCOPED_TRACE(static_cast<int>(step.stored));
    EXPECT_EQ(world.Store().GetInt(PlayerSettings::KEY_QUALITY, -1), static_cast<int>(step.stored));
    EXPECT_EQ(renderer.AutoQuality(), step.automatic);
    EXPECT_EQ(renderer.CurrentSceneQuality().scale, step.scale);
    EXPECT_EQ(renderer.CurrentSceneQuality().sceneryDetail, step.detail);
  }
}

TEST_F(GraphicsQuality, AutoStartsFromTheRungNearestTheFixedQualityBefore) {
  struct Case {
    PlayerSettings::Quality before;
    float scale;
    int detail;
  };
  for (Case c : {Case{PlayerSettings::Quality::High, 1.0f, 0}, Case{PlayerSettings::Quality::Medium, 0.75f, 1},
                 Case{PlayerSettings::Quality::Low, 0.5f, 2}}) {
    PlayerSettings::SetQuality(c.before);
    PlayerSettings::SetQuality(PlayerSettings::Quality::Auto);
    ASSERT_TRUE(renderer.AutoQuality());
    EXPECT_EQ(renderer.CurrentSceneQuality().scale, c.scale) << static_cast<int>(c.before);
    EXPECT_EQ(renderer.CurrentSceneQuality().sceneryDetail, c.detail) << static_cast<int>(c.before);
  }
}

TEST_F(GraphicsQuality, TheStoredQualityHoldsInTheNextSceneAndAutoKeepsWhatItLearnt) {
  world.Store().SetInt(PlayerSettings::KEY_QUALITY, static_cast<int>(PlayerSettings::Quality::Medium));
  Start(Manager::SCENE_GAME, 1);
  EXPECT_FALSE(renderer.AutoQuality());
  EXPECT_EQ(renderer.CurrentSceneQuality().scale, 0.75f);
  EXPECT_EQ(renderer.CurrentSceneQuality().sceneryDetail, 1);
  // Auto part-way down its ladder: a scene load (retry) does not start it over.
  eng::QualityController lowered;
  lowered.Reset(4);
  renderer.SetAutoQuality(lowered);
  world.Store().SetInt(PlayerSettings::KEY_QUALITY, static_cast<int>(PlayerSettings::Quality::Auto));
  world.LoadScene(Manager::SCENE_GAME);
  Run(1);
  ASSERT_TRUE(renderer.AutoQuality());
  EXPECT_EQ(renderer.AutoController().RungIndex(), 4);
}

}  // namespace
