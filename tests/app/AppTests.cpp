// The manager singleton, the persisted settings and the start-up sequence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/InicializaManager.h"
#include "app/Manager.h"
#include "app/SettingsManager.h"
#include "content/Content.h"
#include "engine/audio/AudioSystem.h"
#include "engine/storage/SqliteStore.h"
#include "support/GameFixture.h"

using namespace holdout;

namespace {

// Exercises the manager singleton and the saved settings against a fixture world, then runs the
// loading and game scenes in it. Settings go in through SettingsManager and are checked both
// through its getters and as raw keys in Store(), so the stored form is pinned down too. Step()
// moves the world on by frames, and effects that wait for a frame, such as a requested scene load,
// are checked after it. Log captures are opened just before the call whose message matters.
class App : public testing_support::GameFixture {};

TEST_F(App, FirstLaunchReadsTheDefaults) {
  MakeManager();
  EXPECT_EQ(SettingsManager::GetMaxScore(), 0);
  EXPECT_EQ(manager->bestScore, 0);
  EXPECT_EQ(SettingsManager::GetRateCounter(), 0);
  EXPECT_FALSE(SettingsManager::GetRatePressedOneTime());
  EXPECT_FLOAT_EQ(Store().GetFloat(Manager::KEY_SENSITIVITY, 0.5f), 0.5f);
  // The fallback of -1 comes back, so neither 0 nor 1 has been stored for this key.
  EXPECT_EQ(Store().GetInt(Manager::COPPA_ALREADY_SHOWED, -1), -1);
  EXPECT_FALSE(Store().HasKey("BEST_SCORE")) << "reads write nothing";
}

TEST_F(App, StoredBooleansOtherThanZeroOrOneFallBackWithAnError) {
  struct Case {
    int stored;
    bool expected;
    bool logsError;
  };
  for (Case c : {Case{0, false, false}, Case{1, true, false}, Case{7, false, true}, Case{-1, false, true}}) {
    Store().SetInt(SettingsManager::KEY_RATE_PRESSED_ONE_TIME, c.stored);
    // A fresh capture for each case: with one shared by the loop, the error logged for 7 would
    // also satisfy the check for -1.
    eng::LogCapture log;
    EXPECT_EQ(SettingsManager::GetRatePressedOneTime(), c.expected) << c.stored;
    EXPECT_EQ(log.Contains("Error retrieving bool keyRatePressedOneTime", eng::LogLevel::Error), c.logsError);
    EXPECT_EQ(Store().GetInt(SettingsManager::KEY_RATE_PRESSED_ONE_TIME), c.stored) << "stored value unchanged";
  }
  // The fallback here is true, so the result cannot be confused with the false that the bad values
  // above give.
  EXPECT_TRUE(SettingsManager::GetBool("absentKey", true));
}

TEST_F(App, CountersAndBestScore) {
  MakeManager();
  SettingsManager::SetRateCounter();
  EXPECT_EQ(SettingsManager::GetRateCounter(), 1) << "absent counter becomes 1";
  SettingsManager::SetRateCounter();
  EXPECT_EQ(SettingsManager::GetRateCounter(), 2);
  // The lower score is saved second on purpose: 3 replaces 10 both in the settings and in
  // manager->bestScore, because SaveMaxScore makes no comparison with the previous value.
  SettingsManager::SaveMaxScore(10);
  SettingsManager::SaveMaxScore(3);
  EXPECT_EQ(SettingsManager::GetMaxScore(), 3) << "the caller decides what a best is";
  EXPECT_EQ(manager->bestScore, 3);
  SettingsManager::SetRatePressedOneTime(true);
  EXPECT_EQ(Store().GetInt(SettingsManager::KEY_RATE_PRESSED_ONE_TIME), 1);
}

// Two stores are open on one folder. The other one commits 119, then this game saves 95: its own
// view says 95 while the folder keeps 119. Saving 130 beats both, so the folder moves up to 130.
TEST_F(App, TheSavedBestNeverGoesDownWhenTwoGamesShareTheDataFolder) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("holdout-app-best-" + std::to_string(getpid()));
  // Process ids are reused, so a folder left by an earlier run could otherwise bring its own best
  // score into this test.
  fs::remove_all(dir);
  eng::LogCapture quiet;
  world.SetStore(eng::SqliteStore::Open(dir));
  MakeManager();
  // A second game on the same folder, started at the same time, saves its best first.
  auto other = eng::SqliteStore::Open(dir);
  other->SetMaxInt("BEST_SCORE", 119);
  other->Commit();

  SettingsManager::SaveMaxScore(95);
  Step();
  EXPECT_EQ(manager->bestScore, 95) << "this game keeps the best it was given";
  EXPECT_EQ(SettingsManager::GetMaxScore(), 95);
  // A newly opened store reads the folder itself; the world's store would answer with this game's
  // 95.
  EXPECT_EQ(eng::SqliteStore::Open(dir)->GetInt("BEST_SCORE"), 119) << "the other game's best was overwritten";
  SettingsManager::SaveMaxScore(130);
  Step();
  EXPECT_EQ(eng::SqliteStore::Open(dir)->GetInt("BEST_SCORE"), 130);
  // Both stores on the folder are given up before it is deleted.
  other.reset();
  world.SetStore(std::make_unique<eng::MemoryStore>());
  fs::remove_all(dir);
}

// Asking is what clears the flag: the first IsPlayerContinue() after SetPlayerContinue() returns
// true and the next returns false. The wave number stays readable afterwards, so a caller can ask
// first and then fetch the 5.
TEST_F(App, ContinueIsHandedOverExactlyOnce) {
  MakeManager();
  EXPECT_FALSE(manager->IsPlayerContinue());
  manager->SetPlayerContinue(5, 40, 1200);
  EXPECT_TRUE(manager->IsPlayerContinue());
  EXPECT_FALSE(manager->IsPlayerContinue());
  EXPECT_EQ(manager->numWaveToContinue, 5);
}

TEST_F(App, SingletonFindsCreatesAndRefusesAfterShutdown) {
  {
    eng::LogCapture log;
    Manager* created = Manager::Instance();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Owner().Name(), "(singleton) Manager");
    EXPECT_TRUE(log.Contains("[Singleton] An instance of Manager is needed in the scene, so '(singleton) Manager'"));
    EXPECT_EQ(Manager::Instance(), created) << "later calls return the same instance";
  }
  // Once the owner is destroyed and a frame has run, Instance() must return null instead of
  // building a replacement, so callers have to be ready for null during shutdown.
  world.Destroy(&Manager::Instance()->Owner());
  Step();
  eng::LogCapture log;
  EXPECT_EQ(Manager::Instance(), nullptr);
  EXPECT_TRUE(log.Contains("[Singleton] Instance 'Manager' already destroyed on application quit. Won't create again - "
                           "returning null.",
                           eng::LogLevel::Warning));
}

TEST_F(App, TwoManagersLogAnErrorAndTheFirstIsUsed) {
  Manager* first = nullptr;
  world.BuildNow([&] {
    first = world.CreateObject("One")->Add<Manager>();
    world.CreateObject("Two")->Add<Manager>();
  });
  // Opened after both managers are built, so the error is known to come from the Instance() call
  // and not from adding the second one.
  eng::LogCapture log;
  EXPECT_EQ(Manager::Instance(), first);
  EXPECT_TRUE(log.Contains("there should never be more than 1 singleton", eng::LogLevel::Error));
}

TEST_F(App, LoadingSceneFindsTheManagerAndLoadsTheMenuAfterPointThreeSeconds) {
  content::RegisterScenes(world);
  eng::LogCapture log;
  world.LoadSceneNow(Manager::SCENE_LOADING);
  // This message tells finding from creating: the scene brings its own Manager, and Instance()
  // must pick that one up.
  EXPECT_TRUE(log.Contains("[Singleton] Using instance already created: Manager"));
  world.SetTimeScale(0.5f);  // scaled time: 0.3 game seconds take 0.6 real seconds
  Step(5, 0.1f);             // game time 0.25
  Step(1, 0.1f);             // 0.30: the menu load is requested...
  EXPECT_EQ(world.CurrentScene(), Manager::SCENE_LOADING);
  Step(1, 0.1f);  // ...and takes effect at the start of the next frame
  EXPECT_EQ(world.CurrentScene(), Manager::SCENE_MENU);
  EXPECT_NE(world.FindFirst<Manager>(), nullptr) << "the manager survives the load";
}

TEST_F(App, GameOverPutsTheRifleAwayAndANewGameBringsItBack) {
  eng::AudioSystem::DisableDevice();
  content::RegisterScenes(world);
  content::StartAt(world, Manager::SCENE_GAME);
  Step(2, 0.1f);
  eng::Object* rifle = world.FindByName("Rifle");
  ASSERT_NE(rifle, nullptr);
  EXPECT_TRUE(rifle->ActiveSelf());
  world.FindFirst<GameLogic>()->OnDeadPlayer();
  Step(2, 0.1f);
  EXPECT_FALSE(rifle->ActiveSelf()) << "the dead player's rifle stays in view";
  world.LoadSceneNow(Manager::SCENE_GAME);
  Step(1, 0.1f);
  // Looked up again because the load rebuilds the scene; the earlier rifle pointer belongs to the
  // scene that was replaced and must not be followed.
  ASSERT_NE(world.FindByName("Rifle"), nullptr);
  EXPECT_TRUE(world.FindByName("Rifle")->ActiveSelf());
}

}  // namespace
