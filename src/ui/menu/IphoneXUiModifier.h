#pragma once
// Margins for screens with a notch: 5 % at the sides, none at the bottom.
// Nothing in this game moves by them yet; the component carries the settings
// and its element's box for layouts that will.
#include "platform/ui.h"

namespace holdout {

class IphoneXUiModifier : public Component<IphoneXUiModifier> {
 public:
  static inline float sidesMarginPercentage = 0.05f;
  static inline float bottomMarginPercentage = 0.0f;

  /// Takes its element's box. Engine only.
  void OnBegin() override { rectTransform = Owner().Get<UiRect>(); }

 private:
  Ref<UiRect> rectTransform;
};

}  // namespace holdout
