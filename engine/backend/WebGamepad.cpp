// Gamepads in the browser: the Gamepad API through emscripten's html5
// functions, read as the same GamepadState as SDL's game controllers on the
// desktop. Only pads the browser maps to its standard layout are used.
#include <emscripten/html5.h>

#include <string>

#include "engine/backend/Gamepad.h"
#include "engine/backend/StandardGamepad.h"
#include "engine/core/Log.h"

namespace eng {

// The API needs nothing started; a browser without it reports no pads.
Gamepads::Gamepads() { started_ = true; }
Gamepads::~Gamepads() = default;
void Gamepads::Open() {}
void Gamepads::Close() { index_ = -1; }

GamepadState Gamepads::Poll() {
  GamepadState s;
  EmscriptenGamepadEvent pad{};
  const bool sampled = emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS;
  auto usable = [&](long i) {
    return emscripten_get_gamepad_status(static_cast<int>(i), &pad) == EMSCRIPTEN_RESULT_SUCCESS && pad.connected &&
           std::string(pad.mapping) == "standard";
  };
  if (index_ >= 0 && !(sampled && usable(index_))) {
    Log::Info("gamepad disconnected");
    Close();
  }
  if (index_ < 0 && sampled)
    for (int i = 0, n = emscripten_get_num_gamepads(); i < n; ++i)
      if (usable(i)) {
        index_ = i;
        Log::Info(std::string("gamepad connected: ") + (pad.id[0] ? pad.id : "unnamed controller"));
        break;
      }
  if (index_ >= 0) {
    StandardPadSample sample;
    sample.numAxes = pad.numAxes;
    sample.numButtons = pad.numButtons;
    sample.axes = pad.axis;
    sample.analog = pad.analogButton;
    sample.pressed = pad.digitalButton;
    s = ReadStandardPad(sample);
  }
  s.pressed = s.held & ~lastHeld_;
  s.released = lastHeld_ & ~s.held;
  lastHeld_ = s.held;
  return s;
}

}  // namespace eng
