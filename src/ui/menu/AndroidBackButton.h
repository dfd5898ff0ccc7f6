#pragma once
// The back key (Escape on the desktop): runs whatever the current screen
// says it should. The screens set androidBackFunction as the player moves
// between their panels. One sits on the object of each screen's controller:
// the menu's GUIMenuLogic in the menu scene, the game's GUIGameLogic in the
// game scene; an action naming the other scene's controller does nothing.
// While the consent panel is up the key is its alone, and it does nothing:
// the panel is answered with its own buttons (accept, or exit), never
// dismissed, and nothing behind it moves. While the name prompt is up the
// key dismisses it (the name stays as it is).
#include "platform/engine.h"

namespace holdout {

class CoppaPanel;
class GUIGameLogic;
class GUIMenuLogic;
class PlayerNamePrompt;
class SettingsPanel;

class AndroidBackButton : public Component<AndroidBackButton> {
 public:
  enum class AndroidBackButtonFunction {
    None = 0, ShowExitPanel = 1, Pause = 2, Resume = 3, HideExitPanel = 4, HideMoreGames = 5, HideRatePanel = 6,
    HideSettings = 7  ///< the settings panel (either scene): closes it, or cancels its confirmation
  };

  /// What the next press does; its starting value is set in each scene.
  AndroidBackButtonFunction androidBackFunction = AndroidBackButtonFunction::None;

  /// Finds the screen controller on this object and the scene's consent panel. Engine only.
  void OnBegin() override;
  /// Dispatches a back press of this frame. Engine only.
  void OnFrame() override;

 private:
  Ref<GUIMenuLogic> logicMenu;
  Ref<GUIGameLogic> logicGame;
  Ref<CoppaPanel> consentPanel;
  Ref<SettingsPanel> settingsPanel;
  Ref<PlayerNamePrompt> namePrompt;
};

}  // namespace holdout
