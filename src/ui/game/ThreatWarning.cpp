#include "ui/game/ThreatWarning.h"

#include <algorithm>
#include <cmath>

#include "gameplay/GameLogic.h"
#include "gameplay/Spawner.h"

namespace holdout {

void ThreatWarning::OnEnabled() { Spawner::OnSpawn.Add(this, &ThreatWarning::OnEnemySpawn); }
void ThreatWarning::OnDisabled() { Spawner::OnSpawn.Remove(this, &ThreatWarning::OnEnemySpawn); }

void ThreatWarning::OnEnemySpawn(Object* enemy) {
  if (enemy) zombies.push_back(enemy);
}

float ThreatWarning::HeartbeatInterval(float distance, float range) {
  if (!(range > kClosest)) return kFastestBeat;
  const float t = std::clamp((distance - kClosest) / (range - kClosest), 0.0f, 1.0f);
  return kFastestBeat + (kSlowestBeat - kFastestBeat) * t;
}

bool ThreatWarning::InView(Vec3 point) const {
  const eng::Camera* camera = viewCamera.Get();
  if (!camera || !camera->Enabled()) return false;
  const Vec3 at = camera->WorldToScreen(point);
  const eng::Screen& screen = ScreenInfo();
  return at.z > camera->nearClip && at.x >= 0 && at.y >= 0 && at.x <= static_cast<float>(screen.width) &&
         at.y <= static_cast<float>(screen.height);
}

UiRect* ThreatWarning::Marker(size_t index) {
  while (markers.size() <= index) {
    Object* source = markerTemplate.Get();
    UiRect* layer = markerLayer.Get();
    if (!source || !layer) return nullptr;
    Object* copy = Engine().Spawn(*source, Vec3(0), eng::Identity(), &layer->Owner());
    UiRect* box = copy->Get<UiRect>();
    if (!box) {
      Log::Warning("ThreatWarning: the marker template has no UiRect");
      Engine().Destroy(copy);
      return nullptr;
    }
    markers.push_back(box);
  }
  return markers[index].Get();
}

void ThreatWarning::PlaceMarker(UiRect& marker, Vec3 point, float closeness) const {
  // The way to the zombie as seen from the view: ahead of the camera, where
  // its picture would show it; behind, turned down towards the bottom edge
  // (over the player's shoulder), keeping its side.
  Vec2 way(0, -1);
  if (const eng::Camera* camera = viewCamera.Get()) {
    const Vec3 local = glm::inverse(camera->Owner().Rotation()) * (point - camera->Owner().Position());
    way = local.z > 0 ? Vec2(local.x, local.y) : Vec2(local.x, local.z);
  }
  if (glm::dot(way, way) < 1e-8f) way = Vec2(0, -1);
  const UiRect* layer = markerLayer.Get();
  const Vec2 half = (layer ? layer->LayoutSize() : Vec2(1280, 720)) * 0.5f - Vec2(edgeMargin);
  float reach = 1e9f;
  if (std::fabs(way.x) > 1e-6f) reach = std::min(reach, std::max(half.x, 0.0f) / std::fabs(way.x));
  if (std::fabs(way.y) > 1e-6f) reach = std::min(reach, std::max(half.y, 0.0f) / std::fabs(way.y));
  marker.anchorMin = marker.anchorMax = Vec2(0.5f);
  marker.position = way * reach;
  marker.rotation = glm::degrees(std::atan2(way.y, way.x));  // the picture points right
  // Bigger and bolder as it closes in.
  marker.scale = Vec2(0.8f + 0.45f * closeness);
  if (UiImage* image = marker.Owner().Get<UiImage>()) image->color.a = 0.55f + 0.45f * closeness;
}

void ThreatWarning::OnAfterFrame() {
  std::erase_if(zombies, [](const Ref<Object>& z) { return !z.Get(); });
  const Object* centre = player.Get();
  const GameLogic* game = gameLogic.Get();
  const bool alive = centre && (!game || game->isAlive);
  nearest = -1;
  size_t shown = 0;
  if (alive)
    for (const Ref<Object>& ref : zombies) {
      Object* zombie = ref.Get();
      if (!zombie->ActiveInHierarchy()) continue;
      const float distance = glm::length(zombie->Position() - centre->Position());
      if (distance > warningRange) continue;
      if (nearest < 0 || distance < nearest) nearest = distance;
      if (InView(zombie->Position())) continue;
      if (UiRect* marker = Marker(shown)) {
        marker->Owner().SetActive(true);
        PlaceMarker(*marker, zombie->Position(), 1.0f - distance / warningRange);
        ++shown;
      }
    }
  for (size_t i = shown; i < markers.size(); ++i)
    if (UiRect* marker = markers[i].Get()) marker->Owner().SetActive(false);

  // The heartbeat: at once when a zombie first comes within range, then
  // quicker as the nearest closes in. Game time: it stops with the game.
  if (nearest < 0) {
    sinceBeat = kSlowestBeat;
    return;
  }
  sinceBeat += DeltaTime();
  if (sinceBeat < HeartbeatInterval(nearest, warningRange)) return;
  sinceBeat = 0;
  if (heartbeatClip) Audio().PlayAtPoint(heartbeatClip, centre->Position(), 0.55f + 0.45f * (1.0f - nearest / warningRange));
}

std::vector<UiRect*> ThreatWarning::ShownMarkers() const {
  std::vector<UiRect*> out;
  for (const Ref<UiRect>& ref : markers)
    if (UiRect* marker = ref.Get(); marker && marker->Owner().ActiveSelf()) out.push_back(marker);
  return out;
}

}  // namespace holdout
