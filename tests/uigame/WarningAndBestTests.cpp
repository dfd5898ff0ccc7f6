// On the real game scene: a zombie close by gets an edge marker while it is
// out of sight, its radar dot pulses and a heartbeat quickens as it nears;
// the game-over panel says what happened and shows the best, with its badge
// when the game beat it; the menu shows the best.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/Manager.h"
#include "app/SettingsManager.h"
#include "content/Content.h"
#include "engine/audio/AudioSystem.h"
#include "gameplay/GameLogic.h"
#include "gameplay/Spawner.h"
#include "gameplay/StatusZombie.h"
#include "player/FPSController.h"
#include "support/ScreenFixture.h"
#include "ui/game/EnemyDotController.h"
#include "ui/game/GUIGameLogic.h"
#include "ui/game/GameOverReport.h"
#include "ui/game/MapController.h"
#include "ui/game/ThreatWarning.h"
#include "ui/menu/MenuBestLabel.h"

using namespace eng;
using holdout::GameOverReport;
using holdout::Manager;
using holdout::ThreatWarning;

namespace {

class Warning : public testing_support::ScreenFixture {
 protected:
  void Start() {
    world.GetScreen().width = 1280;
    world.GetScreen().height = 720;
    MakeManager(1);
    content::RegisterScenes(world);
    world.LoadSceneNow(Manager::SCENE_GAME);
    warning = world.FindFirst<ThreatWarning>();
    ASSERT_NE(warning, nullptr);
    view = warning->viewCamera.Get();
    ASSERT_NE(view, nullptr);
    game = world.FindFirst<holdout::GameLogic>();
    Step();
  }
  // A zombie at `offset` from the player's view (x right, z ahead, on the ground), announced as the spawner does.
  Object* Spawn(Vec3 offset) {
    Object* zombie = world.CreateObject("Zombie");
    zombie->Add<holdout::StatusZombie>();
    Vec3 ahead = view->Owner().Forward(), right = view->Owner().Right();
    ahead.y = right.y = 0;
    zombie->SetPosition(warning->player->Position() + glm::normalize(right) * offset.x +
                        glm::normalize(ahead) * offset.z);
    holdout::Spawner::OnSpawn.Raise(zombie);
    return zombie;
  }
  int Heartbeats() {
    const auto& plays = AudioSystem::Of(world).History();
    return static_cast<int>(std::count_if(plays.begin(), plays.end(), [](const AudioPlay& p) { return p.clip == "heartbeat"; }));
  }

  ThreatWarning* warning = nullptr;
  Camera* view = nullptr;
  holdout::GameLogic* game = nullptr;
};

TEST_F(Warning, AnEdgeMarkerShowsForAZombieCloseByOutOfSightOnly) {
  Start();
  struct Case {
    const char* name;
    Vec3 offset;
    bool marked;
    Vec2 side;  // which way from the screen's centre the marker sits (signs; 0: either)
  } cases[] = {
      {"behind, close", {0, 0, -8}, true, {0, -1}},
      {"beside on the right", {12, 0, 1}, true, {1, 0}},
      {"behind on the left", {-7, 0, -9}, true, {-1, -1}},
      {"ahead in view", {1, 0, 10}, false, {}},
      {"behind but far", {0, 0, -30}, false, {}},
      {"beside but far", {40, 0, 0}, false, {}},
  };
  const Vec2 half = warning->markerLayer->LayoutSize() * 0.5f - Vec2(warning->edgeMargin);
  for (const Case& c : cases) {
    Object* zombie = Spawn(c.offset);
    Step();
    std::vector<UiRect*> shown = warning->ShownMarkers();
    ASSERT_EQ(shown.size(), c.marked ? 1u : 0u) << c.name;
    if (c.marked) {
      const Vec2 at = shown[0]->position;
      if (c.side.x != 0) {
        EXPECT_GT(at.x * c.side.x, 0) << c.name;
      }
      if (c.side.y != 0) {
        EXPECT_GT(at.y * c.side.y, 0) << c.name;
      }
      // On the screen's edge, not inside it.
      EXPECT_NEAR(std::max(std::fabs(at.x) / half.x, std::fabs(at.y) / half.y), 1.0f, 1e-3f) << c.name;
      EXPECT_TRUE(shown[0]->Owner().ActiveInHierarchy()) << c.name;
    }
    world.Destroy(zombie);  // gone at the end of the frame
    Step(2);
    EXPECT_TRUE(warning->ShownMarkers().empty()) << c.name << ": a dead zombie keeps no marker";
  }
}

TEST_F(Warning, TheMarkerGoesOnceTheViewTurnsOntoTheZombie) {
  Start();
  Spawn({0, 0, -8});
  Step();
  ASSERT_EQ(warning->ShownMarkers().size(), 1u);
  view->Owner().SetRotation(AngleAxis(180, kUp) * view->Owner().Rotation());
  Step();
  EXPECT_TRUE(warning->ShownMarkers().empty());
}

TEST_F(Warning, TheRadarDotPulsesOnlyForAZombieCloseBy) {
  Start();
  auto map = world.FindFirst<holdout::MapController>();
  ASSERT_NE(map, nullptr);
  Object* near = Spawn({0, 0, 10});
  Object* far = Spawn({0, 0, 40});
  auto dotOf = [&](Object* zombie) -> UiRect* {
    for (Object* o : map->mapHolder->Owner().Children())
      if (auto* dot = o->Get<holdout::EnemyDotController>(); dot && o->ActiveSelf() && dot->Enemy() == zombie)
        return o->Get<UiRect>();
    return nullptr;
  };
  float nearLow = 10, nearHigh = 0, farLow = 10, farHigh = 0;
  for (int i = 0; i < 90; ++i) {
    Step();
    near->SetPosition(Vec3(near->Position().x, 0, near->Position().z));  // held in place
    nearLow = std::min(nearLow, dotOf(near)->scale.x), nearHigh = std::max(nearHigh, dotOf(near)->scale.x);
    farLow = std::min(farLow, dotOf(far)->scale.x), farHigh = std::max(farHigh, dotOf(far)->scale.x);
  }
  EXPECT_GT(nearHigh, 1.5f);
  EXPECT_LT(nearLow, 1.1f);
  EXPECT_EQ(farLow, 1.0f);
  EXPECT_EQ(farHigh, 1.0f);
}

TEST(HeartbeatInterval, ShortensAsTheZombieNears) {
  const float distances[] = {20, 15, 12, 9, 6, 3, 2, 0.5f};
  for (size_t i = 1; i < std::size(distances); ++i)
    EXPECT_LE(ThreatWarning::HeartbeatInterval(distances[i]), ThreatWarning::HeartbeatInterval(distances[i - 1]))
        << distances[i];
  EXPECT_FLOAT_EQ(ThreatWarning::HeartbeatInterval(15), ThreatWarning::kSlowestBeat);
  EXPECT_FLOAT_EQ(ThreatWarning::HeartbeatInterval(2), ThreatWarning::kFastestBeat);
  EXPECT_LT(ThreatWarning::HeartbeatInterval(6), ThreatWarning::HeartbeatInterval(12));
}

TEST_F(Warning, TheHeartbeatQuickensAsTheZombieNearsAndStopsWithTheGame) {
  Start();
  // Beats in 6 s of play with one zombie held at each distance.
  auto beatsAt = [&](float distance) {
    Object* zombie = Spawn({0, 0, -distance});
    AudioSystem::Of(world).ClearHistory();
    StepSeconds(6);
    int beats = Heartbeats();
    world.Destroy(zombie);
    Step();
    return beats;
  };
  const int far = beatsAt(20), edge = beatsAt(14), mid = beatsAt(8), close = beatsAt(2.5f);
  EXPECT_EQ(far, 0);
  EXPECT_GE(edge, 5);
  EXPECT_GT(mid, edge);
  EXPECT_GT(close, mid);
  // Paused, and after the player's death: silent.
  Spawn({0, 0, -5});
  Step();
  world.FindFirst<holdout::GUIGameLogic>()->Pause();
  AudioSystem::Of(world).ClearHistory();
  Step(180);  // 3 s of real time; no game time passes
  EXPECT_EQ(Heartbeats(), 0);
  world.FindFirst<holdout::GUIGameLogic>()->Resume();
  game->OnDeadPlayer();
  AudioSystem::Of(world).ClearHistory();
  StepSeconds(3);
  EXPECT_EQ(Heartbeats(), 0);
}

struct BestCase {
  const char* name;
  int bestKills, bestWave;  // stored before the game
  int kills, wave;          // this game
  bool newBest;
  const char* bestLine;
  int storedKills, storedWave;
};
const BestCase kBestCases[] = {
    {"MoreKillsAndAHigherWave", 5, 3, 7, 4, true, "BEST 7 KILLS \u00b7 WAVE 4", 7, 4},
    {"FewerKillsAHigherWave", 9, 2, 4, 5, false, "BEST 9 KILLS \u00b7 WAVE 5", 9, 5},
    {"LevelWithTheBest", 6, 3, 6, 3, false, "BEST 6 KILLS \u00b7 WAVE 3", 6, 3},
    {"AFirstGameWithoutAKill", 0, 0, 0, 1, false, "BEST 0 KILLS \u00b7 WAVE 1", 0, 1},
    {"AFirstKill", 0, 0, 1, 1, true, "BEST 1 KILL \u00b7 WAVE 1", 1, 1},
};

class GameOverBest : public testing_support::ScreenFixture, public testing::WithParamInterface<BestCase> {
 protected:
  void Load(int scene, int bestKills, int bestWave) {
    world.GetScreen().width = 1280;
    world.GetScreen().height = 720;
    world.Store().SetInt("BEST_SCORE", bestKills);
    world.Store().SetInt("BEST_WAVE", bestWave);
    world.Store().SetInt("keyRateCounter", 1);  // no rate prompt over the menu
    MakeManager(1);
    content::RegisterScenes(world);
    world.LoadSceneNow(scene);
    Step();
  }
};

TEST_P(GameOverBest, ThePanelSaysWhatHappenedAndShowsTheBest) {
  const BestCase& c = GetParam();
  Load(Manager::SCENE_GAME, c.bestKills, c.bestWave);
  auto* game = world.FindFirst<holdout::GameLogic>();
  auto* report = world.FindFirst<GameOverReport>();  // on the screen's controller, not the hidden panel
  ASSERT_NE(report, nullptr);
  EXPECT_FALSE(report->spNewBest->ActiveSelf());
  game->numKills = c.kills;
  game->numWave = c.wave;
  game->timeSurvived = holdout::DateTime{125};
  game->OnDeadPlayer();
  EXPECT_EQ(report->lbCause->text, "A zombie reached you");
  EXPECT_EQ(report->lbWaveTime->text, "WAVE " + std::to_string(c.wave) + " \u00b7 SURVIVED 02.05");
  EXPECT_EQ(report->lbBest->text, c.bestLine);
  EXPECT_EQ(report->spNewBest->ActiveSelf(), c.newBest);
  EXPECT_EQ(holdout::SettingsManager::GetMaxScore(), c.storedKills);
  EXPECT_EQ(holdout::SettingsManager::GetMaxWave(), c.storedWave);
  // The next visit to the menu shows the same best.
  world.LoadSceneNow(Manager::SCENE_MENU);
  Step();
  auto* menuBest = world.FindFirst<holdout::MenuBestLabel>();
  ASSERT_NE(menuBest, nullptr);
  EXPECT_EQ(menuBest->label->text, c.bestLine);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameOverBest, testing::ValuesIn(kBestCases),
                         [](const testing::TestParamInfo<BestCase>& info) { return std::string(info.param.name); });

class MenuBest : public GameOverBest {};

TEST_F(MenuBest, AFreshInstallShowsNoBest) {
  Load(Manager::SCENE_MENU, 0, 0);
  EXPECT_EQ(world.FindFirst<holdout::MenuBestLabel>(), nullptr);  // hidden: not among the active objects
  EXPECT_NE(world.FindByName("Play"), nullptr);
}

}  // namespace
