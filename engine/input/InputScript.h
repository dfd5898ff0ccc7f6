#pragma once
// Input scripts: timed touches and keys as text, replayed into the touch
// input and the raw key events, or recorded from a session. One action a
// line; '#' starts a comment; blank lines are skipped:
//
//   TIME tap X Y [ID]                      a touch down and up at one point
//   TIME drag X0 Y0 X1 Y1 SECONDS [ID]     down, moving evenly, up at the end
//   TIME down X Y [ID] | move X Y [ID] | up X Y [ID] | cancel [ID]
//   TIME key NAME                          pressed and released ("Escape" is the back key)
//   TIME keydown NAME | keyup NAME
//   TIME wheel NOTCHES
//
// TIME is seconds since the run began on the unscaled clock (it runs on
// through pause and slow motion; headless, frames x delta). X and Y are
// canvas units of the reference resolution, origin bottom-left. ID is the
// touch (default 0, the one the mouse drives, so touch 0 also sends the left
// mouse button's events as a mouse would). Key names are those of KeyName.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backend/InputEvent.h"
#include "engine/core/World.h"

namespace eng {

struct ScriptedInput {
  enum class Kind { Down, Move, Up, Cancel, Drag, KeyDown, KeyUp, Wheel };
  double time = 0;  ///< unscaled seconds since the run began
  Kind kind = Kind::Down;
  int id = 0;       ///< touch id
  Vec2 from{0};     ///< canvas units (Down, Move, Up, and where a Drag starts)
  Vec2 to{0};       ///< where a Drag ends
  float seconds = 0;  ///< a Drag's duration
  Key key = Key::Unknown;
  float wheel = 0;
  int line = 0;     ///< where it came from in the text (0 when made in code)
};

struct InputScript {
  std::vector<ScriptedInput> actions;  ///< in time order (lines with equal times keep their order)

  /// Parses `text`. On the first bad line returns nullopt and sets `error` to
  /// "line N: what is wrong"; numbers beyond the float range are refused
  /// there, so whatever parses can be written by Format and read back.
  static std::optional<InputScript> Parse(std::string_view text, std::string& error);
  /// The largest script file Load reads.
  static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;
  /// Reads and parses a file; `error` also covers a file that cannot be read,
  /// one that is not a regular file (a directory, a device) and one larger
  /// than kMaxFileBytes.
  static std::optional<InputScript> Load(const std::filesystem::path& file, std::string& error);
  /// The script as text in the same format, one line per action.
  std::string Format() const;
};

/// Feeds a script into a world, a frame at a time.
class InputScriptPlayer {
 public:
  /// `raw` receives the key, wheel and (for touch 0) mouse events, as a
  /// window's key bindings would; it may be empty.
  InputScriptPlayer(InputScript script, std::function<void(const InputEvent&)> raw);
  /// Feeds every action due by now (the world's unscaled clock, before this
  /// frame advances it), and moves running drags on. `unitsPerPixel` turns
  /// the script's canvas units into screen pixels. Call before World::Frame.
  void BeforeFrame(World& world, float unitsPerPixel);
  /// True when every action has been fed and no drag is running.
  bool Finished() const { return next_ >= script_.actions.size() && drags_.empty(); }

 private:
  void Touch(World& world, ScriptedInput::Kind kind, int id, Vec2 pixels);
  InputScript script_;
  std::function<void(const InputEvent&)> raw_;
  size_t next_ = 0;
  std::vector<ScriptedInput> drags_;  // running
};

/// Writes a session's input as a script: the touches each frame sampled and
/// the raw key and wheel events.
class InputRecorder {
 public:
  /// Writes to `out`, which must outlive the recorder.
  explicit InputRecorder(std::ostream& out) : out_(out) {}
  /// Call before each World::Frame: writes the touches the previous frame
  /// sampled (stamped with that frame's start), then notes this frame's start.
  void BeforeFrame(World& world, float unitsPerPixel);
  /// A raw event from the window, before the frame it belongs to. Key
  /// repeats and mouse events are left out (touch 0 stands for the mouse).
  void RawEvent(World& world, const InputEvent& event);
  /// Writes the last frame's touches. Call once the loop has ended.
  void Finish(World& world, float unitsPerPixel);

 private:
  void WriteTouches(World& world, float unitsPerPixel);
  std::ostream& out_;
  std::string pending_;  // raw events waiting for their frame's touches to be written first
  double frameStart_ = -1;  // the unscaled time the previous frame began at
};

}  // namespace eng
