/*
 * Turns touch events into a pressed state, a tint and clicks.
 */
#include "engine/ui/UiButton.h"


namespace eng {

void UiButton::Click() {
  if (interactable) onClick.Raise();
}

void UiButton::TouchBegan(const UiTouch&, bool usable) {
  usable_ = usable;
  pressed_ = usable;
}

void UiButton::TouchMoved(const UiTouch&, bool usable, bool inside) {
  usable_ = usable;
  // Worked out afresh on each move, so sliding out releases the button and sliding back in presses
  // it again.
  pressed_ = usable && inside;
}

void UiButton::TouchEnded(const UiTouch&, bool usable, bool inside, bool cancelled) {
  pressed_ = false;
  usable_ = usable;
  if (usable && inside && !cancelled) onClick.Raise();
}

Vec4 UiButton::Tint() const {
  if (!Usable()) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

}  // namespace eng
