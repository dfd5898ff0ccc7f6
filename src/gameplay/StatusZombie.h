#pragma once
// A zombie's health, damage and death into a ragdoll dead body.
#include <string>
#include <vector>

#include "platform/engine.h"

namespace holdout {

class AS_ActionCamera;

class StatusZombie : public Component<StatusZombie> {
 public:
  /// Dead-body templates: entries 0 and 1 for body hits, 2 for head hits.
  std::vector<Ref<Object>> deadbody;
  std::string deadbodyRootName = "Root";
  int hp = 100;
  /// Raised once, with the zombie's object, when it dies and before it is destroyed.
  Notification<Object*> OnZombieDispose;

  /// Damage step; the dead body is chosen at random.
  void ApplyDamage(int damage, Vec3 velosity);
  /// Damage step with dead body `deadIndex`.
  void ApplyDamage(int damage, Vec3 velosity, int deadIndex);
  /// Death step with dead body `index`; nothing when the index is out of range.
  void Dead(int index);
  /// Pose copy from the zombie's hierarchy onto the dead body's.
  void CopyTransformsRecurse(Object& source, Object& destination);

  Vec3 LastHitVelocity() const { return velositydamage; }

 private:
  void Damage(int damage, Vec3 velosity, int deadIndex, bool randomIndex);
  Vec3 velositydamage{0};
  Ref<AS_ActionCamera> actioncam;
};

}  // namespace holdout
