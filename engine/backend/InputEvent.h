#pragma once
// Raw keyboard and mouse events as the game's key bindings see them, free of
// any windowing library's types. The windowed backend passes each one to
// WindowHooks::onInput; the touch/back-key side of input is fed to the world
// separately (see Window.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace eng {

/// Keys by meaning on the user's keyboard layout (the letter printed on the key).
enum class Key : uint16_t {
  Unknown,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Enter, Escape, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
  Left, Right, Up, Down,
  LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Minus, Equals, LeftBracket, RightBracket, Semicolon, Apostrophe, Comma, Period, Slash, Backslash, Grave,
  KeypadEnter, KeypadPlus, KeypadMinus,
  Count  ///< number of keys; not a key
};

/// Display name of a key ("Space", "A", "LeftShift", ...); "Unknown" for anything else.
const char* KeyName(Key key);
/// The key whose display name is `name` (case ignored); Key::Unknown for none.
Key KeyFromName(std::string_view name);

/// Which mouse button an event is about.
enum class MouseButton : uint8_t { None, Left, Right, Middle, Other };

/// The kinds of raw input event.
enum class InputEventKind : uint8_t {
  KeyDown,    ///< key pressed (repeat set for auto-repeat while held)
  KeyUp,      ///< key released (also sent for held keys when the window loses focus)
  MouseDown,  ///< mouse button pressed at position
  MouseUp,    ///< mouse button released at position
  MouseMove,  ///< pointer moved to position
  Wheel,      ///< wheel turned by `wheel` notches at position
  Text,       ///< characters typed (after the keyboard layout and any input method), in `text`
};

struct InputEvent {
  InputEventKind kind = InputEventKind::KeyDown;  ///< what happened
  Key key = Key::Unknown;                 ///< key events
  bool repeat = false;                    ///< key events: auto-repeat
  bool shift = false, ctrl = false, alt = false;  ///< modifiers held at the time
  MouseButton button = MouseButton::None; ///< mouse button events
  /// Pointer position in drawable pixels, origin bottom-left, y up (mouse events).
  Vec2 position{0};
  /// Wheel notches, positive away from the user (up); fractions from precise wheels.
  float wheel = 0;
  /// Mouse events: the pointer is captured (relative mode), so `position` says nothing and the
  /// left button is no touch; MouseMove then carries the hand's movement in `motion`.
  bool captured = false;
  /// MouseMove: movement since the last event, drawable pixels, x right and y down (the screen's
  /// way, as a drag's movement reaches the look controller).
  Vec2 motion{0};
  /// Text: the typed characters, UTF-8.
  std::string text;
};

}  // namespace eng
