/*
 * Translates between key codes and their display names through one table indexed by the Key value.
 * KeyFromName searches by calling KeyName, so both directions share the same spelling.
 */
#include "engine/backend/InputEvent.h"

#include <cctype>

namespace eng {

const char* KeyName(Key key) {
  static const char* const names[] = {
      "Unknown", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
      "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Space", "Enter",
      "Escape", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown", "Left", "Right", "Up",
      "Down", "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt", "F1", "F2", "F3", "F4",
      "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "Minus", "Equals", "LeftBracket", "RightBracket",
      "Semicolon", "Apostrophe", "Comma", "Period", "Slash", "Backslash", "Grave", "KeypadEnter", "KeypadPlus",
      "KeypadMinus"};
  // Catches a missing or extra name, but not two names swapped: the table must follow the enum's
  // order.
  static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(Key::Count));
  auto i = static_cast<size_t>(key);
  return i < static_cast<size_t>(Key::Count) ? names[i] : "Unknown";
}

Key KeyFromName(std::string_view name) {
  // Lengths are compared first, so a prefix never matches. The casts matter because tolower is
  // undefined for negative char values.
  auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
  };
  // Index 0 is skipped as it is the result for no match anyway; "a" matches at k = 1, giving
  // Key::A.
  for (int k = 1; k < static_cast<int>(Key::Count); ++k)
    if (same(name, KeyName(static_cast<Key>(k)))) return static_cast<Key>(k);
  return Key::Unknown;
}

}  // namespace eng
