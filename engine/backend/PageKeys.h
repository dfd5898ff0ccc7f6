#pragma once
// What the page's keyboard and text events mean to the engine (the browser's
// backend, WebCanvas.cpp, uses these; they need no browser, so they build and
// are tested on the desktop too).
#include <string>
#include <string_view>

#include "engine/backend/InputEvent.h"

namespace eng {

/// The key of a DOM KeyboardEvent: by `code` (the key's place, "KeyA",
/// "Digit1", "Enter"); where the event has none, as a phone's on-screen
/// keyboard sends, by `key` (its meaning) for the keys a text field answers
/// ("Backspace", "Enter", "Escape", "Tab"). Key::Unknown for anything else.
Key PageKey(std::string_view code, std::string_view key);

/// While the page's text input has the focus (it holds the field's text):
/// true when the browser carries `key` out in the input, whose change then
/// reaches the field (letters, digits, space, punctuation, Backspace and the
/// keys the engine does not know); false for the keys the field answers
/// itself (Enter, Escape) and those that would move the input's caret off
/// its end or the focus off the input (arrows, Home, End, Delete, Tab).
bool ReachesPageInput(Key key);

/// True when the key belongs to an input method composing text (the DOM's
/// keyCode 229, key "Process"): its Enter or Backspace works on the
/// composition, not on the text field.
bool ComposingKey(unsigned long keyCode, std::string_view key);

/// Appends `c` to `out` as UTF-8. A surrogate goes in as the three bytes its
/// pattern gives and a value past U+10FFFF as a byte UTF-8 never holds: a
/// text field drops either as broken.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace eng
