#pragma once
// Game controllers through SDL's game-controller layer: whatever pad is
// plugged in reads as one standard layout (two sticks, two triggers, the
// face buttons by position, bumpers, d-pad, Back and Start). Gamepads::Poll
// reads the first attached controller once a frame, opening one when it
// appears and letting it go when it is unplugged. It needs no window: SDL's
// game-controller subsystem starts on its own, so headless tests can drive it
// with SDL's virtual joysticks. In the browser the Gamepad API's standard
// layout gives the same state (WebGamepad.cpp).
#include <cstdint>

#include "engine/core/Math.h"

struct _SDL_GameController;

namespace eng {

/// Buttons by position on a standard pad (the south face button is A).
enum class PadButton : uint8_t {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight,
  Count  ///< number of buttons; not a button
};

/// One frame of a pad.
struct GamepadState {
  bool connected = false;
  /// Sticks, each axis -1..1: x right, y down (SDL's way: pushing up is negative).
  Vec2 leftStick{0}, rightStick{0};
  /// Triggers, 0 (released) to 1 (fully pulled).
  float leftTrigger = 0, rightTrigger = 0;
  uint32_t held = 0;      ///< bit per PadButton held now
  uint32_t pressed = 0;   ///< bit per PadButton that went down since the last poll
  uint32_t released = 0;  ///< bit per PadButton that went up since the last poll

  static constexpr uint32_t Bit(PadButton b) { return 1u << static_cast<unsigned>(b); }
  bool Held(PadButton b) const { return held & Bit(b); }
  bool Pressed(PadButton b) const { return pressed & Bit(b); }
  bool Released(PadButton b) const { return released & Bit(b); }
};

class Gamepads {
 public:
  /// Starts SDL's game-controller subsystem (logged and left off when it cannot start). Main thread.
  Gamepads();
  /// Closes the controller and stops the subsystem again.
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  /// True when the subsystem started.
  bool Ok() const { return started_; }
  /// The first attached controller now, with the edges since the last call; a state with
  /// `connected` false when none is. Logs a controller's arrival and departure. Main thread.
  GamepadState Poll();

 private:
  void Open();
  void Close();

  bool started_ = false;
#ifdef __EMSCRIPTEN__
  long index_ = -1;  ///< the browser's index of the pad in use, -1 for none
#else
  _SDL_GameController* pad_ = nullptr;
#endif
  uint32_t lastHeld_ = 0;
};

}  // namespace eng
