/*
 * Enters and leaves the physics world with the component; a joint can be registered yet
 * unconnected until its constraint exists.
 */
#include "engine/physics/Joint.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {

bool Joint::Connected() const { return entry_.get() && entry_.get()->constraint; }

void Joint::OnEnabled() { PhysicsWorld::Of(GetWorld()).Add(*this); }

void Joint::OnDisabled() {
  if (!entry_.get()) return;
  if (PhysicsWorld* physics = GetWorld().GetModule<PhysicsWorld>()) physics->Remove(*this);
}

}  // namespace eng
