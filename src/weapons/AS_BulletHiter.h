#pragma once
// Hit zones: the part of a target a bullet can hit.
#include "platform/engine.h"

namespace holdout {

class AS_BulletHiter : public Component<AS_BulletHiter> {
 public:
  /// Raised on every hit of every zone with the zone's points and the world point hit.
  static inline Notification<int, Vec3> OnHitScore;
};

}  // namespace holdout
