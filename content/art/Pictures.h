#pragma once
// Pictures drawn in code: the crosshair, the scope's view and the title backdrop.
#include <cstdint>
#include <memory>

#include "platform/render.h"

namespace content {

namespace art {
class Canvas;
}

/// Paints a zombie's silhouette shambling towards the viewer, `h` pixels
/// tall with its feet at (x, ground), in `col`; `seed` varies the pose.
void Walker(art::Canvas& c, float x, float ground, float h, eng::Vec4 col, uint64_t seed);

/// A 64 x 64 crosshair: four ticks around a gap and a centre dot.
std::shared_ptr<const eng::Picture> CrosshairPicture();

/// The view through the scope, `diameter` pixels square (clamped to
/// [16, 4096]): clear inside the lens, black outside it with a soft dark
/// edge, a fine cross with mil-dots, heavy posts towards the rim and a small
/// red centre dot. Cached per diameter (the most recent one). Main thread.
std::shared_ptr<const eng::Picture> ScopePicture(int diameter);

/// A 4 x 256 white ramp for shading the screen: alpha 1 at the top fading to
/// 0 at the bottom (or the other way up when `fromBottom`). Tint it with
/// Pictures::SetColor and stretch it over a band. Built once. Main thread.
std::shared_ptr<const eng::Picture> FadePicture(bool fromBottom = false);

/// The title screen's backdrop, 640 x 360 (stretch it over the screen): a
/// dusk sky over a dark field, dead trees, ruins, telegraph poles and a
/// horde of silhouettes coming over the rise. Built once. Main thread.
std::shared_ptr<const eng::Picture> TitleBackdrop();

}  // namespace content
