/*
 * Moves a pooled radar dot. Init must run first, as it fixes range, scale and the picture; Follow
 * then picks a zombie and hooks its death, and each late frame turns the zombie's offset from the
 * player into a map position.
 */
#include "ui/game/EnemyDotController.h"

#include "gameplay/StatusZombie.h"
#include "ui/game/MapController.h"

namespace holdout {

void EnemyDotController::Init(MapController* owner, Object* center, float realRange, float canvasRange) {
  player = center;
  map = owner;
  sqrRealRange = realRange * realRange;
  // A range of 50 world units drawn over 100 map units gives a factor of 2.
  scaleFactor = canvasRange / realRange;
  rectTransform = Owner().Get<UiRect>();
  dotImage = Owner().Get<UiImage>();
  if (UiImage* image = dotImage.Get()) image->SetEnabled(false);
}

void EnemyDotController::Follow(Object* target) {
  enemy = target;
  if (UiImage* image = dotImage.Get()) image->SetEnabled(false);
  StatusZombie* status = target ? target->Get<StatusZombie>() : nullptr;
  if (!status) return;
  // References rather than raw pointers, because the dot may be destroyed before the zombie's
  // notification arrives; Get then gives null.
  Ref<EnemyDotController> self = this;
  Ref<Object> followed = target;
  status->OnZombieDispose.Add([self, followed](Object*) {
    EnemyDotController* dot = self.Get();
    // A dot that has moved on to another zombie is no longer this one's.
    if (!dot || dot->enemy.Get() != followed.Get()) return;
    if (MapController* owner = dot->map.Get()) owner->Recycle(dot);
  });
}

bool EnemyDotController::Showing() const {
  UiImage* image = dotImage.Get();
  return image && image->Enabled();
}

void EnemyDotController::OnAfterFrame() {
  Object* target = enemy.Get();
  Object* center = player.Get();
  if (!target || !center) return;
  Vec3 d = target->Position() - center->Position();
  if (glm::dot(d, d) > sqrRealRange) return;  // out of range: left as it was
  if (UiImage* image = dotImage.Get()) image->SetEnabled(true);
  // At a factor of 2 an offset of (10, 3, -20) lands at (20, -40).
  Vec3 p = d * scaleFactor;
  if (UiRect* box = rectTransform.Get()) box->position = Vec2(p.x, p.z);
}

}  // namespace holdout
