#pragma once
// Raw desktop input events for the tests that drive the desktop bindings.
#include "engine/backend/InputEvent.h"

namespace testing_support {

/// A key going down (or up).
inline eng::InputEvent KeyEvent(eng::Key key, bool down = true) {
  eng::InputEvent e;
  e.kind = down ? eng::InputEventKind::KeyDown : eng::InputEventKind::KeyUp;
  e.key = key;
  return e;
}

/// A mouse button going down at (x, y) (pixels, origin bottom-left); by
/// default at mid-height, clear of the game HUD's buttons.
inline eng::InputEvent Click(eng::MouseButton button, float x, float y = 360) {
  eng::InputEvent e;
  e.kind = eng::InputEventKind::MouseDown;
  e.button = button;
  e.position = eng::Vec2(x, y);
  return e;
}

}  // namespace testing_support
