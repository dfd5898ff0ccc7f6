#pragma once
// Group settings for an interface object and everything below it: a
// transparency multiplied into every widget drawn below, whether the
// widgets below react to touches, and whether they take touches at all.
#include "engine/core/Behaviour.h"

namespace eng {

class UiGroup : public Component<UiGroup> {
 public:
  float alpha = 1;            ///< 0 (invisible) to 1, multiplied into the children's colours
  bool interactable = true;   ///< false: buttons and sliders below take touches but do nothing
  bool blocksTouches = true;  ///< false: touches pass through everything below to what lies behind
};

}  // namespace eng
