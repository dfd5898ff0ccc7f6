#include "engine/backend/Gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace eng {
namespace {

float Axis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
  // SDL's range is -32768..32767; both ends read as a full push.
  return std::clamp(SDL_GameControllerGetAxis(pad, axis) / 32767.0f, -1.0f, 1.0f);
}

}  // namespace

Gamepads::Gamepads() {
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!started_) Log::Warning(std::string("gamepads: SDL's game controllers did not start: ") + SDL_GetError());
}

Gamepads::~Gamepads() {
  Close();
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::Open() {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    pad_ = SDL_GameControllerOpen(i);
    if (!pad_) continue;
    const char* name = SDL_GameControllerName(pad_);
    Log::Info(std::string("gamepad connected: ") + (name ? name : "unnamed controller"));
    return;
  }
}

void Gamepads::Close() {
  if (!pad_) return;
  SDL_GameControllerClose(pad_);
  pad_ = nullptr;
}

GamepadState Gamepads::Poll() {
  GamepadState s;
  if (!started_) return s;
  SDL_GameControllerUpdate();
  if (pad_ && !SDL_GameControllerGetAttached(pad_)) {
    Log::Info("gamepad disconnected");
    Close();
  }
  if (!pad_) Open();
  if (pad_) {
    s.connected = true;
    s.leftStick = Vec2(Axis(pad_, SDL_CONTROLLER_AXIS_LEFTX), Axis(pad_, SDL_CONTROLLER_AXIS_LEFTY));
    s.rightStick = Vec2(Axis(pad_, SDL_CONTROLLER_AXIS_RIGHTX), Axis(pad_, SDL_CONTROLLER_AXIS_RIGHTY));
    s.leftTrigger = std::max(0.0f, Axis(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    s.rightTrigger = std::max(0.0f, Axis(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    // PadButton follows SDL's standard button order.
    for (unsigned b = 0; b < static_cast<unsigned>(PadButton::Count); ++b)
      if (SDL_GameControllerGetButton(pad_, static_cast<SDL_GameControllerButton>(b))) s.held |= 1u << b;
  }
  s.pressed = s.held & ~lastHeld_;
  s.released = lastHeld_ & ~s.held;
  lastHeld_ = s.held;
  return s;
}

}  // namespace eng
