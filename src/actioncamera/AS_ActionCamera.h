#pragma once
// The bullet-time camera.
#include "platform/engine.h"

namespace holdout {

class AS_ActionCamera : public Component<AS_ActionCamera> {
 public:
  Ref<Object> ObjectTarget;
  Ref<Object> ObjectFollowing;
  Ref<Object> ObjectTargetRoot;
  bool InAction = false;
  /// Ends the action and gives every camera back its state.
  void ClearTarget() {
    InAction = false;
    ObjectTarget = nullptr;
    ObjectFollowing = nullptr;
    ObjectTargetRoot = nullptr;
  }
};

}  // namespace holdout
