#pragma once
// Binds a button of the menu scene to one operation of the menu's controller.
#include "platform/ui.h"

namespace holdout {

class GUIMenuLogic;

class GUIMenuButton : public Component<GUIMenuButton> {
 public:
  enum class ButtonMenuFunction {
    None = 0, Play = 1, PlayServices = 2, MoreGames = 3, HideMoreGames = 4,
    Exit_Yes = 5, Exit_No = 6, Rate_Yes = 7, Rate_No = 8, Settings = 9
  };

  /// What a click does; set in the scene.
  ButtonMenuFunction buttonFunction = ButtonMenuFunction::None;
  /// The scene's menu controller, found at start.
  Ref<GUIMenuLogic> logic;
  /// The button on this object, found at start; without one nothing is ever dispatched.
  Ref<UiButton> uiButton;

  /// Finds the controller and the button and listens to its clicks. Engine only.
  void OnBegin() override;
  void OnDestroyed() override;
  /// Runs the operation `buttonFunction` names. The button's click calls it.
  void OnClick();
};

}  // namespace holdout
