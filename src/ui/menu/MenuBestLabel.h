#pragma once
// The main menu's line for the best game so far: "BEST 12 KILLS · WAVE 4",
// from the settings store when the menu starts; hidden until a game has
// reached a wave.
#include "platform/ui.h"

namespace holdout {

class MenuBestLabel : public Component<MenuBestLabel> {
 public:
  /// The label on this object; found when created.
  Ref<UiLabel> label;

  void OnCreate() override;
  /// Fills the label in, or hides this object when there is no best yet. Engine only.
  void OnBegin() override;
};

}  // namespace holdout
