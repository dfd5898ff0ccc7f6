#pragma once
// Hit zones: the part of a target a bullet can hit. A zone applies its
// damage to the zombie it belongs to, plays an impact sound at the hit
// point, advances the kill counter and raises the hit-score notification.
// The base zone only scores; the kinds below add damage and sound.
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace holdout {

class AS_Bullet;
class GameLogic;

class AS_BulletHiter : public Component<AS_BulletHiter> {
 public:
  /// Offset from the zone object's position to where a bullet ray last met it.
  Vec3 PositionFocusOffset{0};
  /// Impact effect the bullet spawns at the hit point.
  Ref<Object> ParticleHit;
  /// The target this zone belongs to (a zombie's root); the zone's own object when unset.
  Ref<Object> RootObject;
  std::vector<eng::ClipRef> Sounds;
  int score = 0;
  Ref<GameLogic> gameLogic;

  /// Raised on every hit of every zone with the zone's points and the world point hit.
  static inline Notification<int, Vec3> OnHitScore;
  /// Raised by a head zone just before its OnHitScore, with the same world point: the hit feedback
  /// tells a headshot by it.
  static inline Notification<Vec3> OnHeadshot;

  /// Called by the bullet for each processed hit on this zone.
  virtual void OnHit(const eng::RayHit& hit, AS_Bullet& bullet);
  /// Creates the impact sound at `point` and advances the kill counter.
  void AddAudio(Vec3 point);

  void OnCreate() override;
  void OnBegin() override;
};

/// Head zone: 10000 damage, head dead body, sound, kill count, points.
class Hit_Head : public Component<Hit_Head, AS_BulletHiter> {
 public:
  void OnHit(const eng::RayHit& hit, AS_Bullet& bullet) override;
};

/// Body zone: 100 damage, one of the two body dead bodies, sound, kill count, points.
class Hit_Body : public Component<Hit_Body, AS_BulletHiter> {
 public:
  void OnHit(const eng::RayHit& hit, AS_Bullet& bullet) override;
};

/// Plain zone (scenery): sound, kill count, points; no damage.
class Hit_Normal : public Component<Hit_Normal, AS_BulletHiter> {
 public:
  void OnHit(const eng::RayHit& hit, AS_Bullet& bullet) override;
};

}  // namespace holdout
