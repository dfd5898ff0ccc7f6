#pragma once
// Scene builders, one per build index.
#include "platform/engine.h"

namespace content {

holdout::Object* BuildManagerObject(eng::World& world);
void BuildLoadingScene(eng::World& world);
void BuildMenuScene(eng::World& world);
void BuildGameScene(eng::World& world);

}  // namespace content
