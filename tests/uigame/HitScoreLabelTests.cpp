// Hit-score labels: the pool, the quarter-sine rise on real time, the camera
// each frame is mapped through, and the scale: worked out at start, and again for the screen's size as labels move.
#include <gtest/gtest.h>

#include <cmath>

#include "GameCanvasFixture.h"
#include "weapons/AS_BulletHiter.h"

using namespace eng;
using holdout::ScoreHighlightManager;

namespace {

class HitScoreLabels : public testing_support::GameCanvasFixture {
 protected:
  // The labels in flight (active children of the label layer).
  std::vector<UiLabel*> Flying() {
    std::vector<UiLabel*> out;
    for (Object* o : scores->Owner().Children())
      if (o->ActiveSelf()) out.push_back(o->Get<UiLabel>());
    return out;
  }
  Vec2 Expected(Camera& camera, Vec3 point) {
    Vec3 s = camera.WorldToScreen(point);
    return Vec2(s.x, s.y);  // one canvas unit per pixel here
  }
};

TEST_F(HitScoreLabels, StartMakesSevenIdleLabelsAndLogsTheScale) {
  LogCapture log;
  Build();
  EXPECT_EQ(scores->IdleLabels(), 7u);
  EXPECT_TRUE(Flying().empty());
  EXPECT_TRUE(log.Contains("Reference -> X: 1280 Y: 720"));
  EXPECT_TRUE(log.Contains("Screen size -> X: 1280 Y: 720"));
  EXPECT_TRUE(log.Contains("Scale -> X: 1 Y: 1"));
}

TEST_F(HitScoreLabels, TheScaleIsCanvasUnitsPerPixelOnAnyScreen) {
  world.GetScreen().width = 2400;
  world.GetScreen().height = 1080;
  Build();
  EXPECT_NEAR(scores->Scaler().x, 720.0f / 1080, 1e-6f);
  EXPECT_NEAR(scores->Scaler().y, 720.0f / 1080, 1e-6f);
}

// The screen may change size after the scene started (a window resized or
// made fullscreen, or a first scene built before its window opened): the
// labels follow the hit point on the screen as it is now.
TEST_F(HitScoreLabels, ALabelFollowsTheHitPointAfterTheScreenChangesSize) {
  Build();
  world.SetScreenSize(2560, 1080);
  world.Frame(0);  // the hit lands in a frame of no real time: the label starts at the hit point
  LogCapture log;
  const Vec3 hit(2, 1, 20);
  scores->ShowHitScore(50, hit);
  ASSERT_EQ(Flying().size(), 1u);
  const Vec2 at = Flying()[0]->Owner().Get<UiRect>()->position;
  const Vec2 expected = Expected(*mainCamera, hit) * (720.0f / 1080);
  EXPECT_NEAR(at.x, expected.x, 0.5f);
  EXPECT_NEAR(at.y, expected.y, 0.5f);
  EXPECT_TRUE(log.Contains("Screen size -> X: 2560 Y: 1080"));
}

// A window made fullscreen or resized after start: labels are placed for the screen as it is now.
TEST_F(HitScoreLabels, TheScaleFollowsTheScreensSizeAfterStart) {
  Build();
  world.GetScreen().width = 2400;
  world.GetScreen().height = 1080;
  holdout::AS_BulletHiter::OnHitScore.Raise(10, Vec3(0, 1, 20));
  world.Frame(1.0f / 60);
  EXPECT_NEAR(scores->Scaler().x, 720.0f / 1080, 1e-6f);
  EXPECT_NEAR(scores->Scaler().y, 720.0f / 1080, 1e-6f);
  ASSERT_EQ(Flying().size(), 1u);
  const Vec3 screen = mainCamera->WorldToScreen(Vec3(0, 1, 20));
  EXPECT_NEAR(Flying()[0]->Owner().Get<UiRect>()->position.x, screen.x * 720.0f / 1080, 0.5f);
}

TEST_F(HitScoreLabels, AnEighthLabelIsMadeAndThePoolThenHoldsEight) {
  Build();
  for (int i = 0; i < 8; ++i) holdout::AS_BulletHiter::OnHitScore.Raise(10 * i, Vec3(0, 1, 20));
  EXPECT_EQ(Flying().size(), 8u);
  EXPECT_EQ(scores->IdleLabels(), 0u);
  StepSeconds(1.1);
  EXPECT_TRUE(Flying().empty());
  EXPECT_EQ(scores->IdleLabels(), 8u);
  // Giving back a label already idle, or none, changes nothing.
  scores->RecycleScoreLabel(scores->Owner().Children()[0]->Get<UiLabel>());
  scores->RecycleScoreLabel(nullptr);
  EXPECT_EQ(scores->IdleLabels(), 8u);
}

TEST_F(HitScoreLabels, ALabelRisesOnRealTimeThroughSlowMotionAndPause) {
  Build();
  const Vec3 hit(1, 1, 20);
  for (float timeScale : {1.0f, 0.2f, 0.0f}) {
    SCOPED_TRACE(timeScale);
    world.SetTimeScale(timeScale);
    world.Frame(0);  // the hit lands in a frame of no real time, so its first step adds nothing
    scores->ShowHitScore(0, hit);
    ASSERT_EQ(Flying().size(), 1u);
    UiLabel* label = Flying()[0];
    UiRect* box = label->Owner().Get<UiRect>();
    EXPECT_EQ(label->text, "0");  // a score of 0 still shows
    // Frames of 1/8 s of real time: the label is fully grown after 0.25 s...
    const float dt = 0.125f;
    float lastY = -1e9f;
    for (int frame = 1; frame <= 8; ++frame) {
      world.Frame(dt);
      float t = frame * dt;
      float a = std::sin(t / 1.0f * 3.1415927f * 0.5f);
      Vec2 want = Expected(*mainCamera, hit + Vec3(0, a * 2.0f, 0));
      EXPECT_NEAR(box->position.x, want.x, 1e-2f) << frame;
      EXPECT_NEAR(box->position.y, want.y, 1e-2f) << frame;
      EXPECT_GT(box->position.y, lastY);
      lastY = box->position.y;
      EXPECT_NEAR(box->scale.x, std::min(t / 0.25f, 1.0f), 1e-5f) << frame;
    }
    // ...at the top after 1 s (the last step above), and back in the pool on the next frame.
    EXPECT_NEAR(box->position.y, Expected(*mainCamera, hit + Vec3(0, 2, 0)).y, 1e-2f);
    world.Frame(dt);
    EXPECT_TRUE(Flying().empty());
    EXPECT_EQ(box->scale, Vec2(1, 1));
    EXPECT_EQ(scores->IdleLabels(), 7u);
  }
}

TEST_F(HitScoreLabels, TheBulletCameraMapsTheLabelWhileItShowsTheGame) {
  Build();
  const Vec3 hit(-2, 1.5f, 15);
  scores->ShowHitScore(25, hit);
  UiRect* box = Flying()[0]->Owner().Get<UiRect>();
  world.Frame(0.1f);
  float a1 = std::sin(0.1f * 3.1415927f * 0.5f);
  Vec2 normal = Expected(*mainCamera, hit + Vec3(0, a1 * 2, 0));
  EXPECT_NEAR(box->position.x, normal.x, 1e-2f);
  action->InAction = true;  // the bullet camera takes over
  world.Frame(0.1f);
  float a2 = std::sin(0.2f * 3.1415927f * 0.5f);
  Vec2 bullet = Expected(*actionCamera, hit + Vec3(0, a2 * 2, 0));
  EXPECT_NEAR(box->position.x, bullet.x, 1e-2f);
  EXPECT_NEAR(box->position.y, bullet.y, 1e-2f);
  EXPECT_GT(std::fabs(bullet.x - normal.x), 5);  // a different view indeed
}

TEST_F(HitScoreLabels, TheFirstMappingIsLoggedWithTheCameraUsed) {
  Build();
  LogCapture log;
  scores->ShowHitScore(5, Vec3(0, 0, 10));
  EXPECT_TRUE(log.Contains("Normal -> Mapped position: (640.0, 360.0, 0.0)"));
  action->InAction = true;
  scores->ShowHitScore(5, Vec3(0, 0, 10));
  EXPECT_TRUE(log.Contains("Action -> Mapped position: "));
}

}  // namespace
