// The radar: dots for announced zombies, the range test with height included,
// placement by the ground-plane offset, the map turning with the heading,
// and the pool of 100 dots that grows and recycles on a zombie's death.
#include <gtest/gtest.h>

#include "GameCanvasFixture.h"
#include "gameplay/Spawner.h"
#include "gameplay/StatusZombie.h"

using namespace eng;
using holdout::EnemyDotController;
using holdout::MapController;
using holdout::StatusZombie;

namespace {

class Radar : public testing_support::GameCanvasFixture {
 protected:
  // A zombie at `at`, announced the way the spawner does.
  Object* Spawn(Vec3 at) {
    Object* zombie = world.CreateObject("Zombie");
    zombie->Add<StatusZombie>();
    zombie->SetPosition(at);
    holdout::Spawner::OnSpawn.Raise(zombie);
    return zombie;
  }
  void Die(Object* zombie) {
    zombie->Get<StatusZombie>()->OnZombieDispose.Raise(zombie);
    world.Destroy(zombie);
  }
  EnemyDotController* DotOf(Object* zombie) {
    for (Object* o : map->mapHolder->Owner().Children())
      if (auto* dot = o->Get<EnemyDotController>(); dot && o->ActiveSelf() && dot->Enemy() == zombie) return dot;
    return nullptr;
  }
};

TEST_F(Radar, ZombiesInRangeShowAtTheirGroundOffset) {
  Build(100);
  EXPECT_EQ(map->IdleDots(), 100u);
  player->SetPosition(Vec3(5, 2, -3));
  struct Case {
    const char* name;
    Vec3 offset;
    bool shown;
    Vec2 at;
  } cases[] = {
      {"10 east, 5 north", {10, 0, 5}, true, {8.7f, 4.35f}},
      {"exactly at the range", {60, 0, 80}, true, {52.2f, 69.6f}},
      {"a little farther", {60, 0, 80.01f}, false, {0, 0}},
      {"in range on the ground, out of it with the height", {80, 60.5f, 0}, false, {0, 0}},
      {"height counts for the range only", {0, 30, 50}, true, {0, 43.5f}},
  };
  for (const Case& c : cases) {
    Object* zombie = Spawn(player->Position() + c.offset);
    Step();
    EnemyDotController* dot = DotOf(zombie);
    ASSERT_NE(dot, nullptr) << c.name;
    EXPECT_EQ(dot->Showing(), c.shown) << c.name;
    if (c.shown) {
      EXPECT_NEAR(dot->Owner().Get<UiRect>()->position.x, c.at.x, 1e-3f) << c.name;
      EXPECT_NEAR(dot->Owner().Get<UiRect>()->position.y, c.at.y, 1e-3f) << c.name;
    }
  }
}

TEST_F(Radar, WithARangeOf87OneWorldUnitIsOneMapUnit) {
  Build(87);
  Object* zombie = Spawn(Vec3(-30, 0, 40));
  Step();
  EXPECT_FLOAT_EQ(DotOf(zombie)->ScaleFactor(), 1.0f);
  EXPECT_NEAR(DotOf(zombie)->Owner().Get<UiRect>()->position.x, -30, 1e-4f);
}

TEST_F(Radar, TheMapTurnsSoTheHeadingPointsUp) {
  Build(100);
  Object* zombie = Spawn(Vec3(20, 0, 0));  // due east
  player->SetRotation(AngleAxis(90, kUp));  // facing east
  Step();
  EXPECT_NEAR(map->mapHolder->rotation, 90, 1e-3f);
  // On the canvas the dot sits straight above the map's centre.
  Vec2 centre = map->mapHolder->CanvasCentre();
  Vec2 dot = DotOf(zombie)->Owner().Get<UiRect>()->CanvasCentre();
  EXPECT_NEAR(dot.x, centre.x, 1e-2f);
  EXPECT_NEAR(dot.y - centre.y, 17.4f, 1e-2f);
}

TEST_F(Radar, TheHundredAndFirstZombieGetsANewDotAndAllComeBack) {
  Build(100);
  std::vector<Object*> zombies;
  for (int i = 0; i < 101; ++i) zombies.push_back(Spawn(Vec3(i % 10, 0, 10 + i / 10)));
  EXPECT_EQ(map->IdleDots(), 0u);
  Step();
  EnemyDotController* last = DotOf(zombies.back());
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(last->Showing());
  EXPECT_NEAR(last->Owner().Get<UiRect>()->position.y, 20 * 0.87f, 1e-3f);
  for (Object* z : zombies) Die(z);
  Step();
  EXPECT_EQ(map->IdleDots(), 101u);
  EXPECT_EQ(map->mapHolder->Owner().Children().size(), 101u);
  // A second death notice, or a dot given back twice, changes nothing.
  map->Recycle(nullptr);
  map->Recycle(map->mapHolder->Owner().Children()[0]->Get<EnemyDotController>());
  EXPECT_EQ(map->IdleDots(), 101u);
}

TEST_F(Radar, AReusedDotStaysHiddenUntilItsNewZombieComesInRange) {
  Build(100);
  Object* first = Spawn(Vec3(0, 0, 30));
  Step();
  EnemyDotController* dot = DotOf(first);
  ASSERT_TRUE(dot->Showing());
  Die(first);
  Step();
  // Take every idle dot so the next zombie gets the one that was just used.
  for (size_t i = 0, n = map->IdleDots() - 1; i < n; ++i) Spawn(Vec3(0, 0, 500));
  Object* far = Spawn(Vec3(0, 0, 150));
  EXPECT_EQ(DotOf(far), dot);
  Step(3);
  EXPECT_FALSE(dot->Showing());
  far->SetPosition(Vec3(0, 0, 90));
  Step();
  EXPECT_TRUE(dot->Showing());
  EXPECT_NEAR(dot->Owner().Get<UiRect>()->position.y, 87 * 0.9f, 1e-3f);
}

}  // namespace
