#pragma once
// The player's body. The player never walks in this game, so the motor only
// holds the movement input it is given and the body's current velocity; it
// moves nothing and keeps the body standing where the scene put it.
#include "platform/engine.h"

namespace holdout {

class CharacterMotor : public Component<CharacterMotor> {
 public:
  /// Current body velocity, units per second. Whoever moves the body writes it.
  Vec3 velocity{0};
  /// Speed multiplier, 1 at rest; the aim controller eases it back to 1.
  float boostMults = 1.0f;
  /// Requested movement in world axes (length at most 1); held, not acted on.
  Vec3 inputMoveDirection{0};
  /// Requested jump; held, not acted on.
  bool inputJump = false;

  /// The body velocity in units per second; zero when `velocity` is not finite. Any caller.
  Vec3 Velocity() const { return eng::IsFinite(velocity) ? velocity : Vec3(0); }
};

}  // namespace holdout
