#pragma once
// The hit-score labels: every hit reported by a hit zone shows its points as
// a label that springs out of the hit point, rises liftDistance world units
// over liftTime seconds of real time (fast at first, easing to a stop) while
// growing to full size over enlargeTime, then goes back to the pool. Each
// frame the point is mapped through whichever camera shows the game: the
// bullet camera while it is in action, else the main camera.
//
// A head zone's hit reads "HEADSHOT" before its points.
//
// Sits on an interface object that covers the canvas; labels are made from
// hitScoreTemplate as its children and must be anchored at its bottom-left
// corner, since their position is set to the scaled screen point.
#include <deque>
#include <optional>

#include "platform/render.h"
#include "platform/ui.h"

namespace holdout {

class AS_ActionCamera;

class ScoreHighlightManager : public Component<ScoreHighlightManager> {
 public:
  /// Labels made up front.
  static constexpr int kPoolSize = 7;

  Ref<eng::Camera> mainCamera;
  Ref<AS_ActionCamera> actionCameraComponent;
  /// Template of one label: an interface object with a UiRect and a UiLabel.
  Ref<Object> hitScoreTemplate;
  float liftDistance = 1.0f;  ///< world units a label rises over its life
  float liftTime = 1.0f;      ///< real seconds of a label's life
  float enlargeTime = 0.25f;  ///< real seconds to grow from nothing to full size

  /// Subscribes ShowHitScore to the hit-score notification. Engine only.
  void OnEnabled() override;
  void OnDisabled() override;
  /// Finds the bullet camera's camera and the canvas, makes the pool, logs the scale. Engine only.
  void OnBegin() override;

  /// Shows `score` rising from the world point `position`; "HEADSHOT" before it when a head zone
  /// has just reported a headshot at that point. Main thread.
  void ShowHitScore(int score, Vec3 position);
  /// The next score shown at `position` is a headshot's (the head zone's notification). Main thread.
  void MarkHeadshot(Vec3 position);
  /// Text before a headshot's points.
  static constexpr const char* kHeadshot = "HEADSHOT";
  /// An idle label made active, or a new one when the pool is empty; null without a usable template.
  UiLabel* GetScoreLabel();
  /// Puts `label` back in the pool, inactive; nothing when it is null or already there.
  void RecycleScoreLabel(UiLabel* label);

  /// Idle labels (tests).
  size_t IdleLabels() const { return hitScoreQueue.size(); }
  /// Screen pixels to canvas units, as worked out at start and again whenever the screen's size changed since (tests).
  Vec2 Scaler() const { return scaler; }

 private:
  Routine Lift(Ref<UiLabel> label, Vec3 position);
  /// The screen point of `world` through the camera showing the game, scaled to canvas units.
  std::optional<Vec2> Mapped(Vec3 world, bool* inAction = nullptr);
  /// Works `scaler` out (and logs it) for the screen as it is now, unless it already was.
  void FollowScreen();
  UiLabel* MakeLabel();

  Ref<eng::Camera> actionCamera;
  std::optional<Vec3> headshotAt_;
  std::deque<Ref<UiLabel>> hitScoreQueue;
  Ref<UiCanvas> canvasScaler;
  Vec2 scaler{1, 1};
  int scaledWidth_ = 0, scaledHeight_ = 0;  // the screen `scaler` was worked out for
};

}  // namespace holdout
