// Hit zones: damage, sound objects, the kill counter and the score notification.
#include <gtest/gtest.h>

#include "platform/physics.h"
#include "support/GameFixture.h"
#include "weapons/AS_Bullet.h"
#include "weapons/AS_BulletHiter.h"
#include "weapons/AS_SoundOnHit.h"

using namespace holdout;

namespace {

// Calls OnHit on hand-placed zones with made-up ray hits and checks what follows: hp, the kill
// count, the score, sound objects and the dead body. SetUp builds the game and a disabled bullet,
// then the tests add zones to a zombie or a crate and step time to let spawned objects expire. The
// score event is static and shared by the zones, so the fixture listens from its constructor to
// its destructor and collects the calls in scores. The last test drives a ShellDrop by time alone,
// without a hit.
class HitZones : public testing_support::GameFixture {
 protected:
  // The handler captures this, so the destructor must remove it by the stored id. Left in place, a
  // hit in a later test would call into a destroyed fixture.
  HitZones() { id = AS_BulletHiter::OnHitScore.Add([this](int s, Vec3 p) { scores.push_back({s, p}); }); }
  ~HitZones() override { AS_BulletHiter::OnHitScore.RemoveById(id); }

  void SetUp() override {
    MakeManager();
    BuildGame();
    world.BuildNow([&] {
      bullet = world.CreateObject("Bullet")->Add<AS_Bullet>();
      bullet->SetEnabled(false);  // a stand-in: only its forward axis is read
    });
  }

  // A zombie (from the fixture's template) with `hp`, whose zones are made by `zones`.
  Object* Zombie(int hp) {
    Object* z = world.Spawn(*spawner->zombieTemplates[0], Vec3(0, 0, 10), eng::Identity());
    // Set after the spawn, so it replaces whatever hp the template carries.
    z->Get<StatusZombie>()->hp = hp;
    return z;
  }
  // The zone sits on `on`, while `root` is the object it acts for; they differ for a head that is
  // a child of the zombie. The single clip gives zones that make a sound something to play.
  template <class Zone>
  Zone* AddZone(Object* on, Object* root, int score) {
    Zone* zone = nullptr;
    world.BuildNow([&] {
      zone = on->Add<Zone>();
      zone->RootObject = root;
      zone->score = score;
      zone->Sounds = {std::make_shared<eng::AudioClip>()};
    });
    return zone;
  }
  // The normal points along negative z, against the bullet's forward axis, and the fields not set
  // here keep their defaults.
  eng::RayHit HitAt(Object* o, Vec3 point) {
    eng::RayHit h;
    h.point = point;
    h.normal = Vec3(0, 0, -1);
    h.object = o;
    return h;
  }
  // Counts by name, so a template object and its copy both count.
  int SoundObjects() const {
    int n = 0;
    for (Object* o : world.LiveObjects()) n += o->Name() == "SoundHit";
    return n;
  }

  int id = 0;
  std::vector<std::pair<int, Vec3>> scores;
  AS_Bullet* bullet = nullptr;
};

TEST_F(HitZones, HeadHitKillsIntoTheHeadBodyAndCountsOnce) {
  Object* z = Zombie(100);
  Object* head = world.CreateObject("Head", z);
  auto* zone = AddZone<Hit_Head>(head, z, 100);
  int kills = logic->numKills;
  zone->OnHit(HitAt(head, Vec3(0, 1.7f, 10)), *bullet);
  EXPECT_TRUE(z->DestroyRequested());
  EXPECT_EQ(logic->numKills, kills + 1);
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores[0].first, 100);
  EXPECT_EQ(scores[0].second, Vec3(0, 1.7f, 10));
  EXPECT_EQ(SoundObjects(), 2) << "the named template and its copy at the hit point";
  // The dead body is looked up by its template's name, which the copy keeps. The template itself
  // is not found this way, as the checks for absent bodies in a later test rely on.
  EXPECT_NE(world.FindByName(spawner->zombieTemplates[0]->Get<StatusZombie>()->deadbody[2]->Name()), nullptr)
      << "dead body 2 replaces a head-shot zombie";
  StepSeconds(3.1);
  EXPECT_EQ(SoundObjects(), 0) << "sound objects are gone after 3 s";
}

TEST_F(HitZones, BodyHitOnAToughZombieWoundsButStillCountsAndScores) {
  Object* z = Zombie(300);
  auto* zone = AddZone<Hit_Body>(z, z, 50);
  // A body hit takes 100 hp, so 300 falls to 200 and the zombie lives. The kill counter rises all
  // the same, because it follows hits on the zone, not deaths.
  zone->OnHit(HitAt(z, Vec3(0, 1.2f, 10)), *bullet);
  EXPECT_EQ(z->Get<StatusZombie>()->hp, 200);
  EXPECT_FALSE(z->DestroyRequested());
  EXPECT_EQ(logic->numKills, 1);
  EXPECT_EQ(logic->totalScore, 50);
}

TEST_F(HitZones, KillingHitsPushByTheirDrawAndPickTheDeadBody) {
  struct Case {
    const char* name;
    bool head;
    std::initializer_list<double> draws;  // the push, then (body hits) the dead body
    float push;
    int deadBody;
  };
  // A head hit uses one draw, as its dead body is fixed at 2, while a body hit uses two. With
  // draws 149 and 1 the recorded velocity is (0, 0, 149) and dead body 1 appears.
  const Case cases[] = {
      {"head", true, {7}, 7, 2},          {"head, largest push", true, {19}, 19, 2},
      {"body, first", false, {50, 0}, 50, 0}, {"body, second", false, {149, 1}, 149, 1},
      {"body, middle", false, {120, 1}, 120, 1},
  };
  const auto& bodies = spawner->zombieTemplates[0]->Get<StatusZombie>()->deadbody;
  for (const Case& c : cases) {
    Object* z = Zombie(100);
    // Hit_Head and Hit_Body pointers have no common type of their own, so one arm is cast to the
    // base for the conditional to compile.
    AS_BulletHiter* zone = c.head ? static_cast<AS_BulletHiter*>(AddZone<Hit_Head>(z, z, 100)) : AddZone<Hit_Body>(z, z, 50);
    // Scripted after the zombie and zone are made, so that building them can't use up the draws
    // meant for the hit.
    world.GetRandom().Script(c.draws);
    zone->OnHit(HitAt(z, Vec3(0, 1.5f, 10)), *bullet);
    EXPECT_EQ(world.GetRandom().ScriptedLeft(), 0u) << c.name;
    EXPECT_EQ(z->Get<StatusZombie>()->LastHitVelocity(), Vec3(0, 0, c.push)) << c.name << ": the bullet's forward times the draw";
    // Looks up all three bodies, so an extra one spawned beside the expected one fails too.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(world.FindByName(bodies[i]->Name()) != nullptr, i == c.deadBody) << c.name << ", dead body " << i;
    StepSeconds(5.5);  // the dead body and the sounds are gone
  }
}

TEST_F(HitZones, SecondZoneOfAKilledZombieCountsAndScoresWithoutDamage) {
  Object* z = Zombie(100);
  Object* head = world.CreateObject("Head", z);
  auto* headZone = AddZone<Hit_Head>(head, z, 100);
  auto* bodyZone = AddZone<Hit_Body>(z, z, 50);
  headZone->OnHit(HitAt(head, Vec3(0, 1.7f, 10)), *bullet);
  // No step runs between the hits, so the zombie is marked for destruction but is still there to
  // be hit. Both hits count, giving 2 kills and 100 + 50 = 150 points.
  bodyZone->OnHit(HitAt(z, Vec3(0, 1.2f, 10)), *bullet);
  EXPECT_EQ(logic->numKills, 2);
  EXPECT_EQ(logic->totalScore, 150);
  EXPECT_LE(z->Get<StatusZombie>()->hp, 0);
}

TEST_F(HitZones, SceneryAndPlainZones) {
  struct Case {
    const char* name;
    bool plain;
    int killsAfter, sounds;
  };
  for (Case c : {Case{"normal", false, 1, 2}, Case{"plain", true, 0, 0}}) {
    // Reset for each case, because the same logic object serves both and the first case leaves the
    // count at 1.
    logic->numKills = 0;
    Object* crate = world.CreateObject(c.name);
    // AddZone gives both zones a clip, yet the plain one makes no sound and counts no kill.
    // Neither crate is given a StatusZombie, so scoring does not depend on one.
    AS_BulletHiter* zone = c.plain ? AddZone<AS_BulletHiter>(crate, crate, 5) : AddZone<Hit_Normal>(crate, crate, 5);
    scores.clear();
    zone->OnHit(HitAt(crate, Vec3(1, 1, 1)), *bullet);
    EXPECT_EQ(logic->numKills, c.killsAfter) << c.name;
    EXPECT_EQ(SoundObjects(), c.sounds) << c.name;
    EXPECT_EQ(scores.size(), 1u) << "every zone scores";
    // Outlasts the 3 s life of the sound objects, so the next case counts from zero.
    StepSeconds(3.1);
  }
}

TEST_F(HitZones, ImpactSoundsPlayAtTheActionPitch) {
  struct Case {
    float scale, pitch;
  };
  for (Case c : {Case{0.1f, 0.5f}, Case{0.7f, 0.7f}}) {
    world.SetTimeScale(c.scale);
    Object* crate = world.CreateObject("crate");
    AddZone<Hit_Normal>(crate, crate, 0)->OnHit(HitAt(crate, Vec3(0)), *bullet);
    // Cleared after the hit, so the entry read below must have been played during the two steps
    // that follow.
    eng::AudioSystem::Of(world).ClearHistory();
    Step(2);
    ASSERT_FALSE(eng::AudioSystem::Of(world).History().empty());
    EXPECT_FLOAT_EQ(eng::AudioSystem::Of(world).History().back().pitch, c.pitch) << c.scale;
  }
}

TEST_F(HitZones, ShellDropWithoutSoundsStillSpawnsItsEffect) {
  Object* effect = world.CreateTemplate("Dust");
  ShellDrop* shell = nullptr;
  world.BuildNow([&] {
    shell = world.CreateObject("Shell")->Add<ShellDrop>();
    shell->ParticleHit = effect;
  });
  // The effect appears between 0.45 and 0.55 s and is gone by 3.6 s. The shell is given no sounds,
  // so the spawn must not depend on having one.
  StepSeconds(0.45);
  EXPECT_EQ(world.FindByName("Dust"), nullptr);
  StepSeconds(0.1);
  EXPECT_NE(world.FindByName("Dust"), nullptr);
  StepSeconds(3.05);
  EXPECT_EQ(world.FindByName("Dust"), nullptr);
}

}  // namespace
