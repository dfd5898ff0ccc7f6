#pragma once
// Scene 2's interface: a phone-style heads-up display in the game's dusk
// colours on a canvas of reference 1280 x 720 (it matches the screen's
// height, so it reads the same in a desktop window), with the pause,
// game-over and loading panels, the hit-score labels and the radar.
#include "platform/engine.h"

namespace holdout {
class GUIGameLogic;
}

namespace content {

/// The HUD's child that holds what sits along the screen's bottom edge (the
/// radar, the fire and scope buttons, the zoom slider): the HUD's box less
/// the advert banner's strip while a banner shows (holdout::BannerClearance).
inline constexpr const char* kHudBottomRow = "BottomRow";

/// Builds the canvas and the screen controller on an object named
/// "GameInterface" (with the back-key router, starting at Pause), wired to
/// the scene's GameLogic, player (tagged "Player"), rifle and bullet camera,
/// which must be built already. The object "MiniAim" (the crosshair) moves
/// under the HUD panel, and the bullet camera hides that panel. Call during
/// the game scene's build.
holdout::GUIGameLogic* BuildGameCanvas(eng::World& world);

}  // namespace content
