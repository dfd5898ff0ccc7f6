#pragma once
// Where sound is heard from: the enabled listener's object pose.
#include "engine/core/Behaviour.h"

namespace eng {

class AudioListener : public Component<AudioListener> {};

}  // namespace eng
