#pragma once
// A one-line text field: a touch (or click) on its box gives it the focus,
// and while it has it the keyboard types into it: typed text (the
// platform's text input, after the layout and any input method) goes in at
// the end, Backspace takes the last character off, Enter submits and Escape
// gives the focus up. It keeps at most `maxChars` characters (code points)
// and only those `accepts` lets through; broken UTF-8 is dropped. The label
// it is given shows the text, with a caret while focused. One field of a
// world has the focus at a time; while one has it the world asks the window
// for text entry (World::SetTextEntry), which brings up an on-screen keyboard
// where the platform has one.
#include <functional>
#include <string>
#include <string_view>

#include "engine/backend/InputEvent.h"
#include "engine/core/Notification.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiWidget.h"

namespace eng {

class UiTextField : public Component<UiTextField, UiWidget> {
 public:
  std::string text;       ///< UTF-8
  size_t maxChars = 32;   ///< the longest text, in characters
  bool interactable = true;
  /// The label that shows the text (set when the field is built).
  Ref<UiLabel> label;
  /// Whether a character may be typed; every character when unset.
  std::function<bool(char32_t)> accepts;
  /// Raised when Enter is pressed while focused. Main thread.
  Notification<> onSubmit;
  /// Raised when the text changes by typing or Backspace. Main thread.
  Notification<> onChanged;

  /// Appends what of `typed` the field takes (see the top); true when the text changed.
  bool Type(std::string_view typed);
  /// Takes off the last character; true when there was one.
  bool Backspace();
  /// Replaces the text (cut to the rules as Type would); raises nothing.
  void SetText(const std::string& value);
  /// A key or text event: taken (true) only while focused; Text types, Backspace
  /// erases, Enter (either) submits, Escape gives the focus up.
  bool HandleInput(const InputEvent& event);

  void Focus();
  void Blur();
  bool Focused() const;
  /// The field of `world` with the focus, or null.
  static UiTextField* FocusedIn(World& world);
  /// Characters in `text`.
  size_t Length() const;

  bool TakesTouches() const override { return true; }
  bool Interactable() const override { return interactable; }
  void TouchEnded(const UiTouch& touch, bool usable, bool inside, bool cancelled) override;
  void OnDisabled() override { Blur(); }
  void OnDestroyed() override { Blur(); }

 private:
  void Show();
  bool focused_ = false;
};

}  // namespace eng
