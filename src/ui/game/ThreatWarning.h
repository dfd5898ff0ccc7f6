#pragma once
// Warns of a zombie close to the player (within warningRange world units):
// a marker at the screen's edge in its direction while it is out of the
// view camera's sight, turned to point at it, and a heartbeat that quickens
// as the nearest one closes in. Zombies come from the spawner's
// announcements; the radar's dots pulse by the same measure
// (EnemyDotController::pulseRange).
#include <vector>

#include "platform/audio.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace holdout {

class GameLogic;

class ThreatWarning : public Component<ThreatWarning> {
 public:
  /// World units within which a zombie is a threat.
  static constexpr float kWarningRange = 15.0f;
  /// Seconds between heartbeats at the edge of the range and at arm's length.
  static constexpr float kSlowestBeat = 1.1f;
  static constexpr float kFastestBeat = 0.33f;
  /// Distance (world units) at which the heartbeat is at its fastest.
  static constexpr float kClosest = 2.0f;

  // Set in the scene.
  Ref<Object> player;          ///< the centre the distance is measured from
  Ref<eng::Camera> viewCamera;  ///< what the player sees: a zombie inside its picture needs no marker
  Ref<UiRect> markerLayer;     ///< a box over the whole screen the markers sit in
  Ref<Object> markerTemplate;  ///< one marker: a UiRect whose picture points right, and a UiImage
  Ref<GameLogic> gameLogic;    ///< no heartbeat once the player is dead
  eng::ClipRef heartbeatClip;
  float warningRange = kWarningRange;
  float edgeMargin = 60;  ///< canvas units from the screen's edge to a marker's centre
  /// Boxes a marker must never cover (the radar, the HUD's buttons and
  /// sliders); one that would is moved the shortest way off them, along the
  /// edge or inwards. Inactive boxes do not count.
  std::vector<Ref<UiRect>> keepClear;
  float clearGap = 6;  ///< canvas units left between a marker and a box it keeps clear of

  /// Listens for new zombies. Engine only.
  void OnEnabled() override;
  void OnDisabled() override;
  /// Places the markers and times the heartbeat. Engine only.
  void OnAfterFrame() override;

  /// Takes a new zombie into account (the spawner's OnSpawn).
  void OnEnemySpawn(Object* enemy);

  /// Seconds from one heartbeat to the next with the nearest zombie `distance`
  /// world units away, in a range of `range`: kSlowestBeat at the range's edge,
  /// falling to kFastestBeat at kClosest and nearer. Pure.
  static float HeartbeatInterval(float distance, float range = kWarningRange);

  /// The markers showing now (tests and screenshots).
  std::vector<UiRect*> ShownMarkers() const;
  /// Distance to the nearest zombie within range; a negative value when none is.
  float NearestThreat() const { return nearest; }

 private:
  /// True when `point` lies inside the view camera's picture, in front of it.
  bool InView(Vec3 point) const;
  /// Puts `marker` on the screen's edge towards `point`, clear of keepClear.
  void PlaceMarker(UiRect& marker, Vec3 point, float closeness) const;
  /// `at` (layer units from its centre) moved the shortest way out of every
  /// keepClear box grown by `half` (the marker's half extents) and the gap,
  /// staying within `bounds` (the farthest a centre may go each way).
  Vec2 ClearOfControls(Vec2 at, Vec2 half, Vec2 bounds) const;
  UiRect* Marker(size_t index);

  std::vector<Ref<Object>> zombies;
  std::vector<Ref<UiRect>> markers;
  float nearest = -1;
  float sinceBeat = kSlowestBeat;  // the first beat comes at once
};

}  // namespace holdout
