#pragma once
// The input a run replays and records: an input script fed before each frame
// (--input-script), a recording of the session written as a script
// (--record-input), and the desktop key bindings that scripted and real keys
// both reach. Windowed and headless runs use it the same way.
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "DesktopControls.h"
#include "GamepadControls.h"
#include "Options.h"
#include "engine/input/InputScript.h"

namespace app {

class InputSession {
 public:
  /// Loads the script and opens the recording named in `options`. On a bad
  /// script line or a file that cannot be read or written, returns null with
  /// a one-line `error` ("input script FILE: line 3: ...").
  static std::unique_ptr<InputSession> Open(const Options& options, std::string& error);

  /// Feeds the script's due actions and records the previous frame. Call before World::Frame.
  void BeforeFrame(eng::World& world);
  /// A raw key, mouse or wheel event from the window (or the script): to the bindings and the recording.
  void Raw(eng::World& world, const eng::InputEvent& event);
  /// One frame of the game controller (see GamepadControls). Call before World::Frame.
  void Pad(eng::World& world, const eng::GamepadState& pad) { pad_.Frame(world, pad, world.GetClock().unscaledDeltaTime); }
  /// Writes what is left of the recording. Call once the loop has ended.
  void Finish(eng::World& world);
  /// The desktop bindings (the window asks them whether to capture the pointer).
  const DesktopControls& Controls() const { return controls_; }

 private:
  DesktopControls controls_;
  GamepadControls pad_;
  std::optional<eng::InputScriptPlayer> player_;
  std::ofstream recordFile_;
  std::optional<eng::InputRecorder> recorder_;
  eng::World* world_ = nullptr;  // the world the script's raw events go to
};

}  // namespace app
