#pragma once
// A measuring scene for the renderer: a hilly ground, a few trees and 100
// walking box figures of 8 parts each, seen from a raised vantage point.
#include "engine/core/World.h"

namespace eng {

/// Creates the demo's objects in `world` (wrap in World::BuildNow or use as a
/// scene builder). Figures walk towards the camera and start again far away.
void BuildRenderDemo(World& world);

}  // namespace eng
