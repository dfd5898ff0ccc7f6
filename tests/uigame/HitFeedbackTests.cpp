// Hit feedback: the zombie's zones score a headshot above a body hit and its
// label says so; the hit marker over the crosshair for hits the bullet camera
// does not show; the breath meter while the breath is held.
#include <gtest/gtest.h>

#include "GameCanvasFixture.h"
#include "content/prefabs/Prefabs.h"
#include "support/PlayerFixture.h"
#include "ui/game/BreathMeter.h"
#include "ui/game/HitMarker.h"
#include "weapons/AS_Bullet.h"
#include "weapons/AS_BulletHiter.h"
#include "weapons/GunHandle.h"

using namespace eng;
using holdout::AS_BulletHiter;
using holdout::HitMarker;

namespace {

class HitFeedback : public testing_support::GameCanvasFixture {
 protected:
  void SetUp() override {
    Build();
    world.BuildNow([&] {
      kinds = content::MakeZombieTemplates(world, false);
      bullet = world.CreateObject("Bullet")->Add<holdout::AS_Bullet>();
      bullet->SetEnabled(false);  // a stand-in: only its forward axis is read
      Object* box = world.CreateObject("HitMarker", world.FindByName("Canvas"));
      box->Add<UiRect>()->Place(Vec2(0.5f), Vec2(0), Vec2(64, 64));
      marker = box->Add<HitMarker>();
      marker->actionCameraComponent = action;
      Object* mark = world.CreateObject("Mark", box);
      mark->Add<UiRect>()->Fill();
      marker->mark = mark->Add<UiImage>();
    });
  }

  // The zone on the zombie's part `part`, the zombie standing 20 ahead.
  AS_BulletHiter* ZoneOn(const char* part) {
    Object* zombie = world.Spawn(*kinds.common, Vec3(0, 0, 20), LookRotation(Vec3(0, 0, -1)));
    Object* bone = zombie->FindDescendant(part);
    return bone ? bone->Get<AS_BulletHiter>() : nullptr;
  }
  void HitZone(AS_BulletHiter& zone) {
    RayHit hit;
    hit.point = zone.Owner().Position();
    hit.normal = Vec3(0, 0, -1);
    hit.object = &zone.Owner();
    zone.OnHit(hit, *bullet);
  }
  std::vector<std::string> Labels() {
    std::vector<std::string> out;
    for (Object* o : scores->Owner().Children())
      if (o->ActiveSelf()) out.push_back(o->Get<UiLabel>()->text);
    return out;
  }

  content::ZombieKinds kinds;
  holdout::AS_Bullet* bullet = nullptr;
  HitMarker* marker = nullptr;
};

struct ZoneCase {
  const char* part;
  int score;
  const char* label;
  bool headshot;
};

TEST_F(HitFeedback, AHeadshotScoresAboveABodyHitAndItsLabelSaysSo) {
  const ZoneCase cases[] = {
      {"Head", 100, "HEADSHOT 100", true},
      {"Spine", 50, "50", false},
      {"ArmL", 50, "50", false},
  };
  for (const ZoneCase& c : cases) {
    AS_BulletHiter* zone = ZoneOn(c.part);
    ASSERT_NE(zone, nullptr) << c.part;
    EXPECT_EQ(zone->score, c.score) << c.part;
    HitZone(*zone);
    EXPECT_EQ(Labels(), std::vector<std::string>{c.label}) << c.part;
    EXPECT_TRUE(marker->Showing()) << c.part;
    EXPECT_EQ(marker->ShowingHeadshot(), c.headshot) << c.part;
    StepSeconds(1.5);  // the label's life and the mark's are over
    EXPECT_TRUE(Labels().empty()) << c.part;
    EXPECT_FALSE(marker->Showing()) << c.part;
  }
}

TEST_F(HitFeedback, TheMarkerShowsEveryHitTheBulletCameraDoesNotFollow) {
  const Vec3 point(0, 1, 20);
  AS_BulletHiter::OnHitScore.Raise(50, point);
  EXPECT_TRUE(marker->Showing());
  EXPECT_FALSE(marker->ShowingHeadshot());
  Step();
  EXPECT_LT(marker->mark->color.a, 1.0f) << "the mark fades";
  StepSeconds(0.5);
  EXPECT_FALSE(marker->Showing());

  action->InAction = true;  // the bullet camera shows this hit itself
  AS_BulletHiter::OnHitScore.Raise(50, point);
  EXPECT_FALSE(marker->Showing());
  action->InAction = false;
  AS_BulletHiter::OnHitScore.Raise(0, point);
  EXPECT_TRUE(marker->Showing()) << "a hit worth no points is still a hit";
}

TEST_F(HitFeedback, TheMarkFadesOnRealTime) {
  world.SetTimeScale(0.1f);
  AS_BulletHiter::OnHitScore.Raise(50, Vec3(0, 1, 20));
  Step(30);  // half a second of real time, a twentieth of game time
  EXPECT_FALSE(marker->Showing()) << "slow motion does not stretch the mark";
}

class BreathMeterShown : public testing_support::PlayerFixture {};

TEST_F(BreathMeterShown, TheMeterShowsWhileTheBreathIsHeldAndFillsWithTheBreathLeft) {
  BuildPlayer();
  holdout::BreathMeter* meter = nullptr;
  Object* bar = nullptr;
  UiRect* fill = nullptr;
  world.BuildNow([&] {
    Object* o = world.CreateObject("Canvas");
    o->Add<UiCanvas>();
    Object* box = world.CreateObject("BreathMeter", o);
    box->Add<UiRect>();
    meter = box->Add<holdout::BreathMeter>();
    bar = world.CreateObject("Bar", box);
    bar->Add<UiRect>()->Fill();
    fill = world.CreateObject("Fill", bar)->Add<UiRect>();
    fill->Fill();
    meter->gunHandle = handle;
    meter->meter = bar;
    meter->fill = fill;
  });
  handle->breathHoldTime = 2.0f;
  Step(1, kDt);
  EXPECT_FALSE(bar->ActiveSelf()) << "hidden while the breath is not held";
  handle->HoldBreath(0);
  StepTo(1.0);
  EXPECT_TRUE(bar->ActiveSelf());
  EXPECT_NEAR(fill->anchorMax.x, handle->BreathLeft(), 1e-6f);
  EXPECT_LT(fill->anchorMax.x, 0.6f);
  EXPECT_GT(fill->anchorMax.x, 0.4f);
  handle->HoldBreath(1);
  Step(1, kDt);
  EXPECT_FALSE(bar->ActiveSelf()) << "hidden once let go";
  handle->HoldBreath(0);
  StepTo(3.5);
  EXPECT_FALSE(bar->ActiveSelf()) << "hidden once the breath runs out";
}

}  // namespace
