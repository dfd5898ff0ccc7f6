#pragma once
// The hit marker: a mark over the crosshair for a moment after every hit a
// zone reports, so a hit reads at once when the bullet camera does not
// follow it (the camera switched off, or a shot it passes over). A hit the
// bullet camera is showing gets no mark; the camera shows it already.
// Headshots mark in their own colour. The mark fades over showTime seconds
// of real time, so it reads the same in slow motion.
#include <optional>

#include "platform/ui.h"

namespace holdout {

class AS_ActionCamera;

class HitMarker : public Component<HitMarker> {
 public:
  /// The bullet camera; empty: every hit is marked.
  Ref<AS_ActionCamera> actionCameraComponent;
  /// The mark's picture, on its own object (a child of this one); hidden while no hit is fresh.
  Ref<UiImage> mark;
  /// Real seconds a mark shows, fading out.
  float showTime = 0.35f;
  eng::Vec4 hitColor{1, 1, 1, 1};
  eng::Vec4 headshotColor{1.0f, 0.3f, 0.2f, 1};

  /// Subscribes to the hit notifications. Engine only.
  void OnEnabled() override;
  void OnDisabled() override;
  /// Hides the mark. Engine only.
  void OnBegin() override;
  /// Fades the mark out on real time. Engine only.
  void OnFrame() override;

  /// Marks a hit at the world point `position` unless the bullet camera is showing it. Main thread.
  void ShowHit(int score, Vec3 position);
  /// The next hit at `position` is a headshot. Main thread.
  void MarkHeadshot(Vec3 position);

  /// True while a mark shows (tests).
  bool Showing() const;
  /// True while the mark shown is a headshot's (tests).
  bool ShowingHeadshot() const { return Showing() && headshot_; }

 private:
  void SetShown(bool shown);

  float left_ = 0;  // real seconds the current mark still shows
  bool headshot_ = false;
  std::optional<Vec3> headshotAt_;
};

}  // namespace holdout
