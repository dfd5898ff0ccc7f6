#pragma once
// Pictures drawn in code: the crosshair and the scope reticle.
#include <memory>

#include "platform/render.h"

namespace content {

/// A 64 x 64 crosshair: four ticks around a gap and a centre dot.
std::shared_ptr<const eng::Picture> CrosshairPicture();

}  // namespace content
