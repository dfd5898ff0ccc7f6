#pragma once
// Centred text with a drop shadow, for the screens.
#include <string>

#include "platform/render.h"

namespace content {

/// Queues `text` at `pixelSize` centred on (cx, cy) (picture-pass pixels,
/// origin top-left) in `color`, over a copy in `shadow` offset by `offset`
/// pixels down and right. Leaves the picture colour at `color`. Picture pass only.
void DrawTextCentred(const std::string& text, int pixelSize, bool bold, float cx, float cy, eng::Vec4 color,
                     eng::Vec4 shadow, float offset);

}  // namespace content
