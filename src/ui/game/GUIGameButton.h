#pragma once
// Binds a button of the game screen to one operation of the screen's controller.
#include "platform/ui.h"

namespace holdout {

class GUIGameLogic;

class GUIGameButton : public Component<GUIGameButton> {
 public:
  enum class ButtonGameFunction {
    None = 0, Play = 1, Resume = 2, Menu = 3, PlayServices = 4, Retry = 5,
    Scope = 6, Shoot = 7, Pause = 8, MenuPause = 9, Continue = 10, Settings = 11
  };

  /// What a click does; set in the scene.
  ButtonGameFunction function = ButtonGameFunction::None;
  /// The scene's screen controller, found at start.
  Ref<GUIGameLogic> logic;
  /// The button on this object, found at start.
  Ref<UiButton> uiButton;

  /// Finds the controller and the button and listens to its clicks. Engine only.
  void OnBegin() override;
  void OnDestroyed() override;
  /// Runs the operation `function` names. The button's click calls it.
  void OnClick();
};

}  // namespace holdout
