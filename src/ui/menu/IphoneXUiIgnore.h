#pragma once
// Marks an element that notch margins leave alone.
#include "platform/engine.h"

namespace holdout {

class IphoneXUiIgnore : public Component<IphoneXUiIgnore> {};

}  // namespace holdout
