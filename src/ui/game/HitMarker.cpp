#include "ui/game/HitMarker.h"

#include <algorithm>

#include "actioncamera/AS_ActionCamera.h"
#include "weapons/AS_BulletHiter.h"

namespace holdout {

void HitMarker::OnEnabled() {
  AS_BulletHiter::OnHitScore.Add(this, &HitMarker::ShowHit);
  AS_BulletHiter::OnHeadshot.Add(this, &HitMarker::MarkHeadshot);
}

void HitMarker::OnDisabled() {
  AS_BulletHiter::OnHitScore.Remove(this, &HitMarker::ShowHit);
  AS_BulletHiter::OnHeadshot.Remove(this, &HitMarker::MarkHeadshot);
}

void HitMarker::OnBegin() { SetShown(false); }

void HitMarker::MarkHeadshot(Vec3 position) { headshotAt_ = position; }

void HitMarker::ShowHit(int, Vec3 position) {
  const bool headshot = headshotAt_ && *headshotAt_ == position;
  headshotAt_.reset();
  AS_ActionCamera* action = actionCameraComponent.Get();
  if (action && action->InAction) return;
  // A body hit right after a headshot (one bullet through both) keeps the headshot's colour.
  headshot_ = headshot || (headshot_ && left_ > 0);
  left_ = showTime;
  SetShown(true);
}

void HitMarker::OnFrame() {
  if (left_ <= 0) return;
  left_ -= Engine().GetClock().unscaledDeltaTime;
  if (left_ <= 0) {
    left_ = 0;
    SetShown(false);
    return;
  }
  if (UiImage* image = mark.Get()) {
    eng::Vec4 c = headshot_ ? headshotColor : hitColor;
    c.a *= showTime > 0 ? std::clamp(left_ / showTime, 0.0f, 1.0f) : 1.0f;
    image->color = c;
  }
}

bool HitMarker::Showing() const {
  const UiImage* image = mark.Get();
  return image && left_ > 0 && image->Owner().ActiveSelf();
}

void HitMarker::SetShown(bool shown) {
  UiImage* image = mark.Get();
  if (!image) return;
  image->Owner().SetActive(shown);
  if (shown) image->color = headshot_ ? headshotColor : hitColor;
}

}  // namespace holdout
