#include "ui/game/ThreatWarning.h"

#include <optional>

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
  const float turn = std::atan2(way.y, way.x);
  marker.rotation = glm::degrees(turn);  // the picture points right
  // Bigger and bolder as it closes in.
  marker.scale = Vec2(0.8f + 0.45f * closeness);
  // The turned, scaled box's half extents on screen.
  const Vec2 extent = marker.size * marker.scale * 0.5f;
  const float c = std::fabs(std::cos(turn)), s = std::fabs(std::sin(turn));
  const Vec2 halfBox(extent.x * c + extent.y * s, extent.x * s + extent.y * c);
  const Vec2 whole = (layer ? layer->LayoutSize() : Vec2(1280, 720)) * 0.5f;
  marker.position = ClearOfControls(way * reach, halfBox, glm::max(whole - halfBox, Vec2(0)));
  if (UiImage* image = marker.Owner().Get<UiImage>()) image->color.a = 0.55f + 0.45f * closeness;
}

Vec2 ThreatWarning::ClearOfControls(Vec2 at, Vec2 half, Vec2 bounds) const {
  // The boxes in the layer's units from its centre, grown by the marker and the gap.
  const UiRect* layer = markerLayer.Get();
  if (!layer) return at;
  struct Box {
    Vec2 min, max;
    bool Holds(Vec2 p) const { return p.x > min.x && p.x < max.x && p.y > min.y && p.y < max.y; }
  };
  std::vector<Box> boxes;
  const Vec2 centre = layer->LayoutSize() * 0.5f;
  for (const Ref<UiRect>& ref : keepClear) {
    const UiRect* r = ref.Get();
    if (!r || !r->Owner().ActiveInHierarchy()) continue;
    const Vec2 size = r->LayoutSize();
    Box box{Vec2(1e9f), Vec2(-1e9f)};
    for (Vec2 corner : {Vec2(0), Vec2(size.x, 0), Vec2(0, size.y), size}) {
      const Vec3 canvas = r->ToCanvas() * Vec3(corner, 1);
      const Vec2 local = layer->FromCanvas(Vec2(canvas)) - centre;
      box.min = glm::min(box.min, local), box.max = glm::max(box.max, local);
    }
    boxes.push_back({box.min - half - Vec2(clearGap), box.max + half + Vec2(clearGap)});
  }
  auto free = [&](Vec2 p) {
    if (std::fabs(p.x) > bounds.x + 0.01f || std::fabs(p.y) > bounds.y + 0.01f) return false;
    return std::none_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.Holds(p); });
  };
  // Out of the box it is in, the shortest way that lands free; a few rounds
  // for boxes side by side (the fire and scope buttons).
  for (int round = 0; round < 4 && !free(at); ++round) {
    const Box* in = nullptr;
    for (const Box& b : boxes)
      if (b.Holds(at)) in = &b;
    if (!in) {  // only outside the bounds: pull it in
      at = glm::clamp(at, -bounds, bounds);
      continue;
    }
    // Free landings first, the shortest of them; else the shortest way out of this box.
    std::optional<Vec2> best;
    bool bestFree = false;
    for (Vec2 step : {Vec2(in->min.x - at.x, 0), Vec2(in->max.x - at.x, 0), Vec2(0, in->min.y - at.y), Vec2(0, in->max.y - at.y)}) {
      const Vec2 to = glm::clamp(at + step * 1.0001f, -bounds, bounds);
      if (in->Holds(to)) continue;
      const bool isFree = free(to);
      if (!best || (isFree && !bestFree) || (isFree == bestFree && glm::length(to - at) < glm::length(*best - at)))
        best = to, bestFree = isFree;
    }
    if (!best) break;
    at = *best;
  }
  return at;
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
