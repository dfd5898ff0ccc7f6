#pragma once
// A pad in the browser's "standard" layout (the Gamepad API's mapping of
// buttons and axes, which browsers give every pad they recognise) read as the
// engine's GamepadState, the same one SDL's game controllers give on the desktop.
#include "engine/backend/Gamepad.h"

namespace eng {

/// One sample of a standard-layout pad: axes -1..1 (0 left x, 1 left y, 2 right x,
/// 3 right y, down positive), and per button its pressed flag and its analog value 0..1.
struct StandardPadSample {
  int numAxes = 0;
  int numButtons = 0;
  const double* axes = nullptr;
  const double* analog = nullptr;
  const int* pressed = nullptr;
};

/// The held buttons, sticks and triggers of `sample` (connected set; no edges).
/// Missing axes and buttons read as at rest; values out of range or not numbers are clamped to rest.
GamepadState ReadStandardPad(const StandardPadSample& sample);

}  // namespace eng
