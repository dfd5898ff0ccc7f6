#include "ui/game/EnemyDotController.h"

#include <cmath>

#include "gameplay/StatusZombie.h"
#include "ui/game/MapController.h"
#include "ui/game/ThreatWarning.h"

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
  Vec3 p = d * scaleFactor;
  UiRect* box = rectTransform.Get();
  if (!box) return;
  box->position = Vec2(p.x, p.z);
  const float distance = std::sqrt(glm::dot(d, d));
  if (distance > pulseRange) {
    pulsePhase = 0;
    box->scale = Vec2(1);
    return;
  }
  // One swell per heartbeat: quick to grow, slower to settle.
  pulsePhase = std::fmod(pulsePhase + DeltaTime() / ThreatWarning::HeartbeatInterval(distance, pulseRange), 1.0f);
  const float swell = std::exp(-5.0f * pulsePhase);
  box->scale = Vec2(1.0f + 0.9f * swell);
}

}  // namespace holdout
