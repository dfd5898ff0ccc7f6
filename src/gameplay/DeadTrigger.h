#pragma once
// The trigger volume around the player: the first zombie collider that
// enters it while the player lives ends the game.
#include "platform/engine.h"
#include "platform/physics.h"

namespace holdout {

class GameLogic;

class DeadTrigger : public Component<DeadTrigger> {
 public:
  void OnBegin() override;
  void OnTriggerEntered(eng::Collider& other) override;

 private:
  Ref<GameLogic> logic;
};

}  // namespace holdout
