#pragma once
// Templates the game scene copies at run time.
#include "platform/engine.h"

namespace content {

struct ZombieKinds {
  holdout::Object* common = nullptr;  ///< entry 0 of the spawner's list
  holdout::Object* rare = nullptr;    ///< entry 1: larger, darker, slower, tougher
};

/// The two zombie templates, each with its dead bodies (two for body hits,
/// one for head hits) that share its bone names.
ZombieKinds MakeZombieTemplates(eng::World& world);

}  // namespace content
