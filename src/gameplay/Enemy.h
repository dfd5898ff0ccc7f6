#pragma once
// Zombie movement: a few seconds straight ahead from the spawn point, then
// straight at the player at the world origin. In menu mode it wanders.
#include "platform/engine.h"

namespace holdout {

class Enemy : public Component<Enemy> {
 public:
  float Speed = 3.0f;
  Vec3 targetPosition{0};
  bool menuMode = false;

  void OnBegin() override;
  void OnFrame() override;

  bool IsLookingForPlayer() const { return isLookingForPlayer; }
  float CounterLookingFor() const { return counterLookingFor; }

 private:
  Routine Wander();

  float counterLookingFor = 3.0f;
  bool isLookingForPlayer = false;
  Ref<Animator> zombieAnimator;
  Vec3 targetPlayer{0};
};

}  // namespace holdout
