#pragma once
// The back key (Escape on the desktop): runs whatever the current screen
// says it should. The screens set androidBackFunction as the player moves
// between their panels. One sits on the object of each screen's controller:
// the menu's GUIMenuLogic in the menu scene, the game's GUIGameLogic in the
// game scene; an action naming the other scene's controller does nothing.
#include "platform/engine.h"

namespace holdout {

class GUIGameLogic;
class GUIMenuLogic;

class AndroidBackButton : public Component<AndroidBackButton> {
 public:
  enum class AndroidBackButtonFunction {
    None = 0, ShowExitPanel = 1, Pause = 2, Resume = 3, HideExitPanel = 4, HideMoreGames = 5, HideRatePanel = 6
  };

  /// What the next press does; its starting value is set in each scene.
  AndroidBackButtonFunction androidBackFunction = AndroidBackButtonFunction::None;

  /// Finds the screen controller on this object. Engine only.
  void OnBegin() override;
  /// Dispatches a back press of this frame. Engine only.
  void OnFrame() override;

 private:
  Ref<GUIMenuLogic> logicMenu;
  Ref<GUIGameLogic> logicGame;
};

}  // namespace holdout
