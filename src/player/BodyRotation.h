#pragma once
// Shared by the look components: they turn their object themselves, so its
// physics body must not.
#include "platform/engine.h"

namespace holdout {

/// Freezes the rotation of the physics body on `object`; nothing when it carries none. Main thread, at start.
void FreezeBodyRotation(Object& object);

}  // namespace holdout
