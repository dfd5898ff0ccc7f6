#pragma once
// Gives a button an available and an unavailable look: unavailable greys
// its group out (alpha 0.6, no touches acted on) and shows a marker object.
#include "platform/ui.h"

namespace holdout {

class StateButton : public Component<StateButton> {
 public:
  /// Shown while the button is unavailable; set in the scene.
  Ref<Object> graphics;
  /// The group on this object; looked up at start, may be absent.
  Ref<UiGroup> canvasGroup;

  /// Looks up the group. Engine only.
  void OnBegin() override;
  /// Available: the group (if any) interactive and opaque; the marker hidden in every case.
  void Activate();
  /// Unavailable: with a group, non-interactive at alpha 0.6 with the marker shown; nothing without one.
  void Deactivate();
};

}  // namespace holdout
