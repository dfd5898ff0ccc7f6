#pragma once
// The settings panel, built the same on the menu's and the game's canvas:
// a card of two columns (sound and look on the left; the bullet camera,
// graphics and privacy on the right; the leaderboard name below) and the
// privacy actions' confirmation; and the first-time name prompt.
#include "content/screens/CanvasBuilder.h"

namespace holdout {
class PlayerNamePrompt;
class SettingsPanel;
}

namespace content {

/// Builds the panels "Settings" and "SettingsConfirm" (both hidden) on
/// `canvas` and their controller on a new object "SettingsInterface". Call
/// during a scene's build.
holdout::SettingsPanel* BuildSettingsPanel(CanvasBuilder& b, holdout::Object* canvas);
/// Builds the panel "NamePrompt" (hidden) on `canvas` and its controller on
/// a new object "NamePromptInterface". Call during a scene's build.
holdout::PlayerNamePrompt* BuildPlayerNamePrompt(CanvasBuilder& b, holdout::Object* canvas);

}  // namespace content
