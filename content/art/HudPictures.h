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
/// A disc with a soft edge (buttons, radar dots), `side` x `side` pixels (4
/// to 512). A picture as big as the box showing it is drawn texel for pixel,
/// which costs a software rasteriser less than a scaled one.
std::shared_ptr<const eng::Picture> DiscPicture(int side = 128);
/// A ring just inside the disc's edge, 6 pixels wide at a side of 128.
std::shared_ptr<const eng::Picture> RingPicture(int side = 128);
/// The radar's marks, to lay over a disc: a rim, two range rings, a cross and
/// the field of view as a faint wedge pointing up; lines as at a side of 256.
std::shared_ptr<const eng::Picture> RadarPicture(int side = 256);
/// 96 x 96 icons: two bars (pause), a reticle (fire), a magnifier (scope),
/// a triangle pointing right (resume).
std::shared_ptr<const eng::Picture> PauseIconPicture();
std::shared_ptr<const eng::Picture> FireIconPicture();
std::shared_ptr<const eng::Picture> ScopeIconPicture();
std::shared_ptr<const eng::Picture> PlayIconPicture();
/// 64 x 64: the hit marker, four short diagonal ticks around an empty centre (the crosshair's dot shows through).
std::shared_ptr<const eng::Picture> HitMarkerPicture();
/// 96 x 96: a dart pointing right, the edge marker of a zombie close by.
std::shared_ptr<const eng::Picture> ThreatMarkerPicture();

}  // namespace content
