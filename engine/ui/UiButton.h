#pragma once
// A button: takes a touch that begins on its box and clicks when that touch
// lifts inside the box. Its look (a colour lent to the image on the same
// object) follows its state: normal, pressed while the touch is down inside,
// and disabled while it or an enclosing group is not interactable. A button
// that is not interactable still takes the touch, so nothing behind it sees
// it, but never clicks.
#include "engine/core/Notification.h"
#include "engine/ui/UiWidget.h"

namespace eng {

class UiButton : public Component<UiButton, UiWidget> {
 public:
  bool interactable = true;
  Vec4 normalColor{1, 1, 1, 1};
  Vec4 pressedColor{0.72f, 0.72f, 0.72f, 1};
  Vec4 disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
  /// Raised on the main thread, in the input step, once per click.
  Notification<> onClick;

  /// True while a touch that began on the button is down inside it.
  bool Pressed() const { return pressed_; }
  /// Clicks as a touch would (tests, keyboard shortcuts); nothing when not interactable.
  void Click();

  bool TakesTouches() const override { return true; }
  bool Interactable() const override { return interactable; }
  void TouchBegan(const UiTouch& touch, bool usable) override;
  void TouchMoved(const UiTouch& touch, bool usable, bool inside) override;
  void TouchEnded(const UiTouch& touch, bool usable, bool inside, bool cancelled) override;
  Vec4 Tint() const override;
  void OnDisabled() override { pressed_ = false; }

 private:
  bool pressed_ = false;
  bool usable_ = true;  // as of the latest touch event
};

}  // namespace eng
