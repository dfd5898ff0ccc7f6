// The wave controller and the spawner, on exact frame deltas.
#include <gtest/gtest.h>

#include "support/GameFixture.h"
#include "weapons/AS_BulletHiter.h"

using namespace holdout;

namespace {

// Logs the wave controller's notifications as they arrive. The fixture subscribes in its
// constructor, before a test calls BuildGame, so events raised while the scene is being built are
// caught as well.
class Waves : public testing_support::GameFixture {
 protected:
  Waves() {
    GameLogic::OnShowWaveInfo.Add(this, &Waves::Banner);
    GameLogic::OnWaveStarted.Add(this, &Waves::Started);
    GameLogic::OnWaveEnded.Add(this, &Waves::Ended);
    GameLogic::OnDead.Add(this, &Waves::Died);
    GameLogic::OnContinue.Add(this, &Waves::Continued);
  }
  // The notifications are static and outlive the fixture. Any left subscribed would call into a
  // destroyed object when a later test raises it, so this list has to match the constructor's.
  ~Waves() override {
    for (auto* n : {&GameLogic::OnShowWaveInfo, &GameLogic::OnWaveStarted, &GameLogic::OnWaveEnded, &GameLogic::OnDead,
                    &GameLogic::OnContinue})
      n->RemoveOwner(this);
  }
  void Note(const char* what) {
    events.push_back(std::string(what) + "@" + std::to_string(world.GetClock().time) + "#" +
                     std::to_string(spawner ? spawner->zombies.size() : 0));
  }
  void Banner() { Note("banner"); }
  void Started() { Note("started"); }
  void Ended() { Note("ended"); }
  void Died() { Note("dead"); }
  void Continued() { Note("continue"); }
  std::vector<std::string> events;
};

TEST_F(Waves, FirstWaveStartsFourSecondsAfterTheFirstFrameWithOneZombieBetween) {
  MakeManager();
  BuildGame();
  Step(15, 0.25f);  // 3.75 s
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(logic->numWave, 0);
  Step(1, 0.25f);  // 4.0 s
  // Both events fall on the same frame. The count going from 0 to 1 shows that the first zombie is
  // created after the banner and before the start is announced.
  EXPECT_EQ(events, (std::vector<std::string>{"banner@4.000000#0", "started@4.000000#1"}));
  EXPECT_EQ(logic->numWave, 1);
}

TEST_F(Waves, WaveEndsOnTheFrameAfterTheTimerReachesExactlyThirty) {
  MakeManager();
  BuildGame();
  StepSeconds(4.0, 0.25f);
  events.clear();
  Step(119, 0.25f);  // the routine has added 0.25 x 119 = 29.75 s
  Step(1, 0.25f);    // exactly 30.0: not over yet
  EXPECT_TRUE(logic->WaveInProgress());
  EXPECT_FLOAT_EQ(logic->WaveTimer(), 30.0f);
  // A timer equal to 30 does not end the wave, so it takes one more frame, which also sets the
  // timer back to 0.
  Step(1, 0.25f);
  EXPECT_FALSE(logic->WaveInProgress());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].substr(0, 5), "ended");
  EXPECT_FLOAT_EQ(logic->WaveTimer(), 0.0f);
}

TEST_F(Waves, AWaveSpawnsForItsFullThirtySecondsEvenWhenCleared) {
  MakeManager();
  BuildGame();
  StepSeconds(4.0, 0.25f);
  KillAll();
  Step(1, 0.25f);
  EXPECT_TRUE(spawner->ZombiesDead());
  EXPECT_TRUE(logic->WaveInProgress()) << "an empty live list does not end a wave";
  // This brings the clock to 24.25 s, about 20 s into a wave that began at 4 s, so the spawner
  // must still be at work.
  StepSeconds(20.0, 0.25f);
  EXPECT_TRUE(spawner->Spawning());
  EXPECT_GT(spawner->zombies.size(), 0u);
}

TEST_F(Waves, NextWaveStartsFourSecondsAfterTheLastZombieDies) {
  MakeManager();
  BuildGame();
  // The wave starts at 4 s and ends on the frame after its 30 s, at 34.25 s, so 34.5 s lies just
  // past the end.
  StepSeconds(4.0 + 30.5, 0.25f);  // wave 1 over, zombies alive
  ASSERT_FALSE(logic->WaveInProgress());
  StepSeconds(10.0, 0.25f);
  EXPECT_EQ(logic->numWave, 1) << "zombies still alive hold the next wave back";
  KillAll();
  Step(1, 0.25f);
  // Taken after the frame that follows the kill, so the measured pause may be off by one 0.25 s
  // frame, which the tolerance below allows.
  double died = world.GetClock().time;
  while (logic->numWave == 1) Step(1, 0.25f);
  EXPECT_NEAR(world.GetClock().time - died, 4.0, 0.25 + 1e-6);
}

TEST_F(Waves, TimeScaleZeroHoldsTheWaveThePauseAndTheSurvivalClock) {
  MakeManager();
  BuildGame();
  Step(4, 0.25f);  // 1 s into the 4 s pause
  world.SetTimeScale(0);
  Step(400, 0.25f);
  EXPECT_EQ(logic->numWave, 0);
  EXPECT_EQ(logic->timeSurvived.Second(), 0);
  world.SetTimeScale(1);
  // One second before the hold and three after it complete the 4 s pause. The survival clock ticks
  // at 2, 3 and 4 s, which makes 3.
  StepSeconds(3.0, 0.25f);
  EXPECT_EQ(logic->numWave, 1);
  EXPECT_EQ(logic->timeSurvived.Second(), 3) << "first tick at 2 s, then every second";
  // The second hold falls inside a running wave, so this time it is the wave timer that must stay
  // put.
  world.SetTimeScale(0);
  float timer = logic->WaveTimer();
  Step(100, 0.25f);
  EXPECT_FLOAT_EQ(logic->WaveTimer(), timer);
}

TEST_F(Waves, ContinueRestoresTheWaveStartValues) {
  MakeManager()->SetPlayerContinue(5, 40, 1200);
  BuildGame();
  // Continuing at wave 5 sets the number to 4, because starting a wave adds one; it reads 5 once
  // the 4 s pause is over.
  EXPECT_EQ(logic->numWave, 4);
  EXPECT_EQ(logic->numKills, 40);
  EXPECT_EQ(logic->totalScore, 1200);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].substr(0, 8), "continue");
  StepSeconds(4.0, 0.25f);
  EXPECT_EQ(logic->numWave, 5);
  EXPECT_EQ(logic->numKillsLastWave, 40);
  EXPECT_EQ(logic->scoreLastWave, 1200);
  EXPECT_FALSE(manager->IsPlayerContinue()) << "the continue was consumed";
}

TEST_F(Waves, DeathSubmitsOnlyAStrictlyBetterKillCount) {
  struct Case {
    int best, kills;
    bool submits;
  };
  for (Case c : {Case{10, 10, false}, Case{10, 11, true}, Case{0, 0, false}}) {
    // Manager keeps state outside any world, so it is cleared before each case builds a Manager of
    // its own.
    Manager::ResetForTests();
    eng::World w;
    w.MakeCurrent();
    Manager* m = nullptr;
    GameLogic* g = nullptr;
    w.BuildNow([&] {
      m = w.CreateObject("Manager")->Add<Manager>();
      m->managerServices = w.CreateObject("S")->Add<ManagerServices>();
      g = w.CreateObject("GameLogic")->Add<GameLogic>();
    });
    m->bestScore = c.best;
    g->numKills = c.kills;
    // Slow motion is set first so that the return to 1 in the check below is a visible change.
    w.SetTimeScale(0.2f);
    g->OnDeadPlayer();
    EXPECT_FALSE(g->isAlive);
    EXPECT_FLOAT_EQ(w.TimeScale(), 1.0f);
    // Every case has a world of its own, so the key can only come from this death and not from the
    // case before.
    EXPECT_EQ(w.Store().HasKey("BEST_SCORE"), c.submits) << c.best << " vs " << c.kills;
    if (c.submits) {
      EXPECT_EQ(m->bestScore, c.kills);
    }
  }
  // The worlds made in the loop are gone by now, so the fixture's own world has to be the current
  // one again for whatever runs after the test body.
  world.MakeCurrent();
}

TEST_F(Waves, HitScoresAddToTheTotalWhileEnabled) {
  MakeManager();
  BuildGame();
  // Raised directly, without a bullet, so the test covers only the controller's subscription and
  // its sum.
  AS_BulletHiter::OnHitScore.Raise(25, Vec3(1, 2, 3));
  EXPECT_EQ(logic->totalScore, 25);
  logic->SetEnabled(false);
  AS_BulletHiter::OnHitScore.Raise(25, Vec3(1, 2, 3));
  EXPECT_EQ(logic->totalScore, 25) << "a disabled controller has unsubscribed";
}

// ---- spawner ----------------------------------------------------------------

class Spawning : public testing_support::GameFixture {
 protected:
  // The spawner alone: the wave routine would start waves of its own.
  void BuildSpawnerOnly(int points = 0) {
    MakeManager();
    BuildGame(points);
    logic->StopRoutines();
  }
};

TEST_F(Spawning, StartSpawnCreatesOneAtOnceAndStopSpawnStopsForGood) {
  BuildSpawnerOnly();
  spawner->StartSpawn();
  EXPECT_EQ(spawner->zombies.size(), 1u);
  spawner->StopSpawn();
  Step(1, 0.25f);
  // Lifts the cap on frame length. Otherwise the 50 s frame would be cut short and might never
  // reach the wave 0 interval of about 24 s, and the test would pass even with the spawner still
  // running.
  world.GetClock().maxDelta = 100;
  Step(1, 50.0f);
  EXPECT_EQ(spawner->zombies.size(), 1u);
}

TEST_F(Spawning, TimerEqualToTheIntervalSpawnsNothingUntilTheNextFrame) {
  BuildSpawnerOnly();
  spawner->StopSpawn();
  Rng().Script({0.0, 0.5, 0.5});  // spawn point, template draw, then r = 0.5
  spawner->StartSpawn();           // wave 0: 3 / (0.25 x 0.5) + 0.5 = 24.5 s
  ASSERT_FLOAT_EQ(spawner->SpawnTime(), 24.5f);
  Step(98, 0.25f);  // timer exactly 24.5
  EXPECT_EQ(spawner->zombies.size(), 1u);
  // The spawn needs the timer to be past the interval: 98 frames reach 24.5 s exactly, and the
  // 99th, at 24.75 s, brings the second zombie.
  Step(1, 0.25f);
  EXPECT_EQ(spawner->zombies.size(), 2u);
}

TEST_F(Spawning, IntervalFollowsTheWaveNumber) {
  MakeManager();
  BuildGame();
  struct Case {
    int wave;
    float r, interval;
  };
  // The expected values follow 3 / (0.25 x (2 x wave + 0.5)) + r. Wave 1 gives 3 / 0.625 = 4.8,
  // and wave 2 with r = -0.2 gives 3 / 1.125 - 0.2 = 2.46667.
  for (Case c : {Case{1, 0, 4.8f}, Case{2, -0.2f, 2.46667f}, Case{10, 0.5f, 1.08537f}, Case{20, 0, 0.296296f}}) {
    logic->numWave = c.wave;
    // The draws are used up in a fixed order: spawn point, template, then r. The first two are
    // fillers here, but leaving them out would hand r to the wrong draw.
    Rng().Script({0.0, 0.5, c.r});
    spawner->StartSpawn();
    EXPECT_NEAR(spawner->SpawnTime(), c.interval, 1e-4) << "wave " << c.wave;
  }
}

TEST_F(Spawning, TemplateChoiceAndSpawnPoints) {
  MakeManager();
  BuildGame();
  ASSERT_EQ(spawner->SpawnPoints().size(), 1u) << "a spawner without children spawns at itself";
  Rng().Script({0.0, 0.2});
  spawner->StartSpawn();
  EXPECT_EQ(spawner->zombies.back()->Name(), "Zombie") << "a draw of exactly 0.2 takes entry 0";
  // Just below 0.2 the choice changes to the brute, so the comparison with 0.2 is a strict one.
  Rng().Script({0.0, 0.19});
  spawner->StartSpawn();
  EXPECT_EQ(spawner->zombies.back()->Name(), "ZombieBrute");
  EXPECT_EQ(spawner->zombies.back()->Position(), Vec3(0, 0, 70));
  EXPECT_EQ(spawner->zombies.back()->Parent(), spawner->zombiesParent.Get());
}

TEST_F(Spawning, DeathLeavesTheLiveListBeforeTheObjectGoes) {
  MakeManager();
  BuildGame(2);
  // Two child points plus the spawner itself, which also counts as a point.
  EXPECT_EQ(spawner->SpawnPoints().size(), 3u);
  std::vector<Vec3> despawnedAt;
  // A lambda has no owner to unsubscribe by, so the id is kept. It must be removed before the test
  // returns, because the notification is static and the lambda refers to a local vector.
  int id = Spawner::OnDespawn.Add([&](Object* z) { despawnedAt.push_back(z->Position()); });
  EXPECT_TRUE(spawner->ZombiesDead());
  spawner->StartSpawn();
  Object* z = spawner->zombies[0].Get();
  // Copied before the damage, as the zombie should not be read once it has died.
  Vec3 where = z->Position();
  z->Get<StatusZombie>()->ApplyDamage(100, Vec3(0), 1);
  // No frame is stepped in between, so the list has to be emptied within the ApplyDamage call
  // itself.
  EXPECT_TRUE(spawner->ZombiesDead());
  ASSERT_EQ(despawnedAt.size(), 1u);
  EXPECT_EQ(despawnedAt[0], where) << "subscribers still see the zombie";
  Spawner::OnDespawn.RemoveById(id);
}

}  // namespace
