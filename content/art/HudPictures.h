#pragma once
// Pictures of the game screen's interface, drawn in code: white shapes on
// transparency, tinted by the images that show them. Each is built once.
// Main thread.
#include <memory>

#include "platform/render.h"

namespace content {

/// Side of the rounded panel picture and the width of its unstretched border (pixels).
inline constexpr int kPanelSize = 48, kPanelBorder = 18;

/// A filled box with corners rounded by 16 of its 48 pixels; show it sliced
/// with a border of kPanelBorder so the corners keep their shape.
std::shared_ptr<const eng::Picture> PanelPicture();
/// The same box's outline, 3 pixels wide, for hints that must not hide the view.
std::shared_ptr<const eng::Picture> PanelOutlinePicture();
/// A 128 x 128 disc with a soft edge (buttons, radar dots).
std::shared_ptr<const eng::Picture> DiscPicture();
/// A 128 x 128 ring, 6 pixels wide, just inside the disc's edge.
std::shared_ptr<const eng::Picture> RingPicture();
/// The radar's marks, 256 x 256, to lay over a disc: a rim, two range rings,
/// a cross and the field of view as a faint wedge pointing up.
std::shared_ptr<const eng::Picture> RadarPicture();
/// 96 x 96 icons: two bars (pause), a reticle (fire), a magnifier (scope),
/// a triangle pointing right (resume).
std::shared_ptr<const eng::Picture> PauseIconPicture();
std::shared_ptr<const eng::Picture> FireIconPicture();
std::shared_ptr<const eng::Picture> ScopeIconPicture();
std::shared_ptr<const eng::Picture> PlayIconPicture();

}  // namespace content
