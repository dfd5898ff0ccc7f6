#pragma once
// Scene 1's interface on a canvas of reference 1280 x 720, over the
// battlefield view: the title, the main panel (play, the leaderboard with its
// service logo, the publisher's games and the cross-promotion card), the rate
// prompt, the exit confirmation, the loading panel, the consent panel and
// the strip behind the advert banner.
#include "platform/engine.h"

namespace holdout {
class GUIMenuLogic;
}

namespace content {

/// Builds the canvas, the menu controller with its back-key router (starting
/// at ShowExitPanel) on an object named "MenuInterface", and the scene's
/// RemoteConfigManager. Call during the menu scene's build.
holdout::GUIMenuLogic* BuildMenuCanvas(eng::World& world);

/// Scene 0's interface while the menu loads: the menu's title, drawn the same
/// way in the same place, over the dark. (The menu then finds its title's
/// pictures already made.) Call during the loading scene's build.
void BuildLoadingCanvas(eng::World& world);

}  // namespace content
