#include "engine/backend/StandardGamepad.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace eng {
namespace {

float Clamped(double v, float lo) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(static_cast<float>(v), lo, 1.0f);
}

}  // namespace

GamepadState ReadStandardPad(const StandardPadSample& sample) {
  GamepadState s;
  s.connected = true;
  auto axis = [&](int i) { return i < sample.numAxes ? Clamped(sample.axes[i], -1) : 0.0f; };
  s.leftStick = Vec2(axis(0), axis(1));
  s.rightStick = Vec2(axis(2), axis(3));
  // The standard layout's buttons by index; 6 and 7 are the triggers.
  constexpr PadButton kButtons[] = {
      PadButton::A,         PadButton::B,          PadButton::X,        PadButton::Y,
      PadButton::LeftShoulder, PadButton::RightShoulder, PadButton::Count, PadButton::Count,
      PadButton::Back,      PadButton::Start,      PadButton::LeftStick, PadButton::RightStick,
      PadButton::DpadUp,    PadButton::DpadDown,   PadButton::DpadLeft, PadButton::DpadRight,
      PadButton::Guide};
  const int n = std::min(sample.numButtons, static_cast<int>(std::size(kButtons)));
  for (int i = 0; i < n; ++i) {
    if (i == 6 || i == 7) {
      // Some pads report a trigger as pressed only; it then reads as fully pulled.
      float value = Clamped(sample.analog[i], 0);
      if (sample.pressed[i] && value == 0) value = 1;
      (i == 6 ? s.leftTrigger : s.rightTrigger) = value;
      continue;
    }
    if (sample.pressed[i]) s.held |= GamepadState::Bit(kButtons[i]);
  }
  return s;
}

}  // namespace eng
