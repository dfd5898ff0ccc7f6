#include "actioncamera/AS_LockingPreset.h"

namespace holdout {

void AS_LockingPreset::Shoot(Object* bullet) {
  if (!Cam()) return;
  locked = false;
  AS_ActionPreset::Shoot(bullet);
}

}  // namespace holdout
