#include "ui/game/ScoreHighlightManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "actioncamera/AS_ActionCamera.h"
#include "weapons/AS_BulletHiter.h"

namespace holdout {
namespace {

std::string Number(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

std::string PointText(Vec3 p) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
  return text;
}

}  // namespace

void ScoreHighlightManager::OnEnabled() {
  AS_BulletHiter::OnHitScore.Add(this, &ScoreHighlightManager::ShowHitScore);
  AS_BulletHiter::OnHeadshot.Add(this, &ScoreHighlightManager::MarkHeadshot);
}
void ScoreHighlightManager::OnDisabled() {
  AS_BulletHiter::OnHitScore.Remove(this, &ScoreHighlightManager::ShowHitScore);
  AS_BulletHiter::OnHeadshot.Remove(this, &ScoreHighlightManager::MarkHeadshot);
}

void ScoreHighlightManager::MarkHeadshot(Vec3 position) { headshotAt_ = position; }

void ScoreHighlightManager::OnBegin() {
  if (AS_ActionCamera* action = actionCameraComponent.Get()) actionCamera = action->Owner().Get<eng::Camera>();
  for (int i = 0; i < kPoolSize; ++i)
    if (UiLabel* label = MakeLabel()) {
      label->Owner().SetActive(false);
      hitScoreQueue.push_back(label);
    }
  canvasScaler = Owner().GetInAncestors<UiCanvas>();
  FollowScreen();
}

void ScoreHighlightManager::FollowScreen() {
  // The screen may change size during the game (a window resized, fullscreen toggled).
  if (ScreenInfo().width == scaledWidth_ && ScreenInfo().height == scaledHeight_) return;
  scaledWidth_ = ScreenInfo().width, scaledHeight_ = ScreenInfo().height;
  Vec2 reference = canvasScaler ? canvasScaler->referenceSize : Vec2(UiCanvas::kDefaultReferenceWidth, UiCanvas::kDefaultReferenceHeight);
  float w = static_cast<float>(scaledWidth_), h = static_cast<float>(scaledHeight_);
  scaler.x = ((reference.y * w) / h) / w;
  scaler.y = reference.y / h;
  Log::Info("Reference -> X: " + Number(reference.x) + " Y: " + Number(reference.y));
  Log::Info("Screen size -> X: " + Number(w) + " Y: " + Number(h));
  Log::Info("Scale -> X: " + Number(scaler.x) + " Y: " + Number(scaler.y));
}

UiLabel* ScoreHighlightManager::MakeLabel() {
  Object* source = hitScoreTemplate.Get();
  if (!source) return nullptr;
  Object* copy = Engine().Spawn(*source, Vec3(0), eng::Identity(), &Owner());
  UiLabel* label = copy->Get<UiLabel>();
  if (!label) Log::Warning("ScoreHighlightManager: the label template has no label");
  return label;
}

UiLabel* ScoreHighlightManager::GetScoreLabel() {
  while (!hitScoreQueue.empty()) {
    UiLabel* label = hitScoreQueue.front().Get();
    hitScoreQueue.pop_front();
    if (!label) continue;  // destroyed while idle
    label->Owner().SetActive(true);
    return label;
  }
  return MakeLabel();
}

void ScoreHighlightManager::RecycleScoreLabel(UiLabel* label) {
  if (!label) return;
  // Queued twice, one label would serve two hits, with two Lift routines moving it at the same
  // time.
  for (auto& queued : hitScoreQueue)
    if (queued.Get() == label) return;
  label->Owner().SetActive(false);
  hitScoreQueue.push_back(label);
}

std::optional<Vec2> ScoreHighlightManager::Mapped(Vec3 world, bool* inAction) {
  FollowScreen();
  AS_ActionCamera* action = actionCameraComponent.Get();
  bool showing = action && action->InAction;
  if (inAction) *inAction = showing;
  eng::Camera* camera = showing ? actionCamera.Get() : mainCamera.Get();
  if (!camera) return std::nullopt;
  Vec3 screen = camera->WorldToScreen(world);
  return Vec2(screen.x * scaler.x, screen.y * scaler.y);
}

void ScoreHighlightManager::ShowHitScore(int score, Vec3 position) {
  const bool headshot = headshotAt_ && *headshotAt_ == position;
  headshotAt_.reset();
  UiLabel* label = GetScoreLabel();
  if (!label) return;
  label->text = headshot ? std::string(kHeadshot) + " " + std::to_string(score) : std::to_string(score);
  StartRoutine(Lift(label, position));
}

Routine ScoreHighlightManager::Lift(Ref<UiLabel> label, Vec3 position) {
  bool inAction = false;
  if (auto first = Mapped(position, &inAction))
    Log::Info(std::string(inAction ? "Action" : "Normal") + " -> Mapped position: " + PointText(Vec3(*first, 0)));
  // Real time: labels keep their pace through slow motion and pause.
  float t = 0;
  // Time is added before the label is placed, so the first step already shows some progress. A
  // liftTime of 0 or less skips the loop and recycles the label directly.
  while (t < liftTime) {
    t += Engine().GetClock().unscaledDeltaTime;
    // A quarter sine wave: with liftTime 1, t = 0.5 gives a = 0.71, so 71% of the rise is done at
    // half time.
    float a = std::sin(t / liftTime * 3.1415927f * 0.5f);
    // With enlargeTime 0.25, t = 0.1 gives a scale of 0.4, and from t = 0.25 on the clamp holds it
    // at 1. An enlargeTime of 0 skips the division and shows full size at once.
    float s = enlargeTime > 0 ? std::clamp(t / enlargeTime, 0.0f, 1.0f) : 1.0f;
    // Looked up again after each wait, because the label may have been destroyed between frames.
    UiLabel* shown = label.Get();
    if (!shown) co_return;
    if (UiRect* box = shown->Owner().Get<UiRect>()) {
      // Without a camera Mapped gives nothing, and the label stays where it was for this frame.
      if (auto at = Mapped(position + Vec3(0, a * liftDistance, 0))) box->position = *at;
      box->scale = Vec2(s, s);
    }
    co_await NextFrame();
  }
  if (UiLabel* shown = label.Get()) {
    if (UiRect* box = shown->Owner().Get<UiRect>()) box->scale = Vec2(1, 1);
    RecycleScoreLabel(shown);
  }
}

}  // namespace holdout
