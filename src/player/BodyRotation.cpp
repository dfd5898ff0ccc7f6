#include "player/BodyRotation.h"

// Rigid bodies come with the physics subsystem; without it there is no body to freeze.
#if __has_include("engine/physics/RigidBody.h")
#include "platform/physics.h"
#define HOLDOUT_PLAYER_HAS_BODIES 1
#endif

namespace holdout {

void FreezeBodyRotation(Object& object) {
#ifdef HOLDOUT_PLAYER_HAS_BODIES
  if (auto* body = object.Get<eng::RigidBody>()) body->freezeRotation = true;
#else
  (void)object;
#endif
}

}  // namespace holdout
