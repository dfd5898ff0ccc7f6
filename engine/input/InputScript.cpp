#include "engine/input/InputScript.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <limits>
#include <sstream>

namespace eng {
namespace {

using Kind = ScriptedInput::Kind;

// Accepts a word that is a number from end to end: "1.5x" fails because stod uses three of its
// four characters. stod throws on words that are not numbers or are out of range, and it reads
// "inf" and "nan", hence the finite check.
bool Number(const std::string& word, double& out) {
  try {
    size_t used = 0;
    out = std::stod(word, &used);
    return used == word.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

// Positions, durations and notches are kept as floats: a number past the
// float range would be kept as infinity, which the format cannot write back.
// Below this magnitude a number rounds to a finite float (the largest float
// plus half its last step).
constexpr double kFloatLimit = 0x1.ffffffp+127;
bool FitsFloat(double v) { return std::abs(v) < kFloatLimit; }

// Enough digits that a float written and read back is the same float.
constexpr int kFloatDigits = std::numeric_limits<float>::max_digits10;

// One line's words after the time, checked into `a`; an error text when they do not fit.
std::string ParseAction(const std::string& verb, const std::vector<std::string>& args, ScriptedInput& a,
                        std::vector<ScriptedInput>& extra) {
  std::string outOfRange;  // a number too large to keep, when one was met
  auto numbers = [&](size_t count, std::vector<double>& out) -> bool {
    out.clear();
    for (size_t i = 0; i < count; ++i) {
      double v = 0;
      if (i >= args.size() || !Number(args[i], v)) return false;
      if (!FitsFloat(v)) {
        outOfRange = args[i];
        return false;
      }
      out.push_back(v);
    }
    return true;
  };
  // An optional touch id after `used` arguments, and nothing after it.
  auto idAfter = [&](size_t used) -> bool {
    if (args.size() == used) return true;
    double id = 0;
    if (args.size() != used + 1 || !Number(args[used], id) || id < 0 || id > 1000 || id != std::floor(id))
      return false;
    a.id = static_cast<int>(id);
    return true;
  };
  std::vector<double> n;
  auto usage = [&](const std::string& text) {
    return outOfRange.empty() ? text : "'" + outOfRange + "' is beyond the range of numbers a script can hold";
  };
  if (verb == "tap" || verb == "down" || verb == "move" || verb == "up") {
    if (!numbers(2, n) || !idAfter(2)) return usage(verb + " takes X Y and an optional touch id");
    a.kind = verb == "move" ? Kind::Move : verb == "up" ? Kind::Up : Kind::Down;
    a.from = Vec2(n[0], n[1]);
    if (verb == "tap") {
      ScriptedInput up = a;
      up.kind = Kind::Up;
      extra.push_back(up);
    }
    return "";
  }
  if (verb == "cancel") {
    if (!idAfter(0)) return "cancel takes an optional touch id";
    a.kind = Kind::Cancel;
    return "";
  }
  if (verb == "drag") {
    if (!numbers(5, n) || !idAfter(5) || n[4] < 0) return usage("drag takes X0 Y0 X1 Y1 SECONDS (>= 0) and an optional touch id");
    a.kind = Kind::Drag;
    a.from = Vec2(n[0], n[1]);
    a.to = Vec2(n[2], n[3]);
    a.seconds = static_cast<float>(n[4]);
    return "";
  }
  if (verb == "key" || verb == "keydown" || verb == "keyup") {
    if (args.size() != 1) return verb + " takes one key name";
    a.key = KeyFromName(args[0]);
    if (a.key == Key::Unknown) return "unknown key '" + args[0] + "'";
    a.kind = verb == "keyup" ? Kind::KeyUp : Kind::KeyDown;
    if (verb == "key") {
      ScriptedInput up = a;
      up.kind = Kind::KeyUp;
      extra.push_back(up);
    }
    return "";
  }
  if (verb == "wheel") {
    if (!numbers(1, n) || args.size() != 1) return usage("wheel takes a number of notches");
    a.kind = Kind::Wheel;
    a.wheel = static_cast<float>(n[0]);
    return "";
  }
  return "unknown action '" + verb + "' (tap, drag, down, move, up, cancel, key, keydown, keyup, wheel)";
}

std::string Units(Vec2 p) {
  std::ostringstream s;
  s << std::setprecision(kFloatDigits) << p.x << ' ' << p.y;
  return s.str();
}

// A move names no button; a press or release names the left one.
InputEvent Mouse(InputEventKind kind, Vec2 pixels) {
  InputEvent e;
  e.kind = kind;
  e.button = kind == InputEventKind::MouseMove ? MouseButton::None : MouseButton::Left;
  e.position = pixels;
  return e;
}

}  // namespace

std::optional<InputScript> InputScript::Parse(std::string_view text, std::string& error) {
  InputScript script;
  std::istringstream in{std::string(text)};
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    // The comment goes before the line is split, so a line with nothing else yields no words and
    // is skipped. It has been counted already, which keeps error line numbers true to the text.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNumber) + ": " + why;
      return std::nullopt;
    };
    double time = 0;
    if (!Number(w[0], time) || time < 0) return fail("'" + w[0] + "' is not a time in seconds >= 0");
    if (w.size() < 2) return fail("no action after the time");
    ScriptedInput a;
    a.time = time;
    a.line = lineNumber;
    std::vector<ScriptedInput> extra;
    std::string why = ParseAction(w[1], std::vector<std::string>(w.begin() + 2, w.end()), a, extra);
    if (!why.empty()) return fail(why);
    script.actions.push_back(a);
    script.actions.insert(script.actions.end(), extra.begin(), extra.end());
  }
  // The sort must be stable: a tap at 2.0 gives Down and Up with equal times, and swapping them
  // would lift the touch before it is pressed.
  std::stable_sort(script.actions.begin(), script.actions.end(),
                   [](const ScriptedInput& a, const ScriptedInput& b) { return a.time < b.time; });
  return script;
}

std::optional<InputScript> InputScript::Load(const std::filesystem::path& file, std::string& error) {
  // A directory would read as an empty script and a device such as
  // /dev/zero would never end: only a regular file of a sane size is a script.
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(status)) {
    error = "cannot read the file";
    return std::nullopt;
  }
  if (!std::filesystem::is_regular_file(status)) {
    error = "not a regular file";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read the file";
    return std::nullopt;
  }
  std::string text;
  char chunk[64 * 1024];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) {
      error = "larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) + " MB";
      return std::nullopt;
    }
  }
  if (in.bad()) {
    error = "cannot read the file";
    return std::nullopt;
  }
  return Parse(text, error);
}

std::string InputScript::Format() const {
  std::ostringstream out;
  for (const ScriptedInput& a : actions) {
    out << std::fixed << std::setprecision(6) << a.time << std::defaultfloat << ' ';
    std::string id = a.id ? " " + std::to_string(a.id) : "";
    switch (a.kind) {
      case Kind::Down: out << "down " << Units(a.from) << id; break;
      case Kind::Move: out << "move " << Units(a.from) << id; break;
      case Kind::Up: out << "up " << Units(a.from) << id; break;
      case Kind::Cancel: out << "cancel" << id; break;
      case Kind::Drag:
        out << "drag " << Units(a.from) << ' ' << Units(a.to) << ' ' << std::setprecision(kFloatDigits) << a.seconds
            << id;
        break;
      case Kind::KeyDown: out << "keydown " << KeyName(a.key); break;
      case Kind::KeyUp: out << "keyup " << KeyName(a.key); break;
      case Kind::Wheel: out << "wheel " << std::setprecision(kFloatDigits) << a.wheel; break;
    }
    out << '\n';
  }
  return out.str();
}

// ---- replay -----------------------------------------------------------------

InputScriptPlayer::InputScriptPlayer(InputScript script, std::function<void(const InputEvent&)> raw)
    : script_(std::move(script)), raw_(std::move(raw)) {}

// Feeds the touch input first, then the matching mouse event. A cancel returns early, as it has no
// mouse counterpart here.
void InputScriptPlayer::Touch(World& world, Kind kind, int id, Vec2 pixels) {
  Input& input = world.GetInput();
  InputEventKind mouse = InputEventKind::MouseMove;
  switch (kind) {
    case Kind::Down: input.PointerDown(id, pixels), mouse = InputEventKind::MouseDown; break;
    case Kind::Move: input.PointerMove(id, pixels); break;
    case Kind::Up: input.PointerUp(id, pixels), mouse = InputEventKind::MouseUp; break;
    case Kind::Cancel: input.PointerCancel(id); return;
    default: return;
  }
  // Touch 0 is the mouse: its bindings hear the left button as well.
  if (id == 0 && raw_) raw_(Mouse(mouse, pixels));
}

void InputScriptPlayer::BeforeFrame(World& world, float unitsPerPixel) {
  // A frame at 1/60 s is written as 0.016667, slightly later than the clock's value; without the
  // slack below, its action would wait for the next frame.
  const double now = world.GetClock().realTime;
  // Times written with six decimals may sit a hair after the frame they were taken at.
  const double due = now + 1e-4;
  // At 0.5 units per pixel k is 2, so x = 100 units lands on pixel 200. A zero or negative ratio
  // leaves coordinates unscaled.
  const float k = unitsPerPixel > 0 ? 1.0f / unitsPerPixel : 1.0f;
  // Running drags move on first, so a drag ending now lifts before a new action.
  for (auto it = drags_.begin(); it != drags_.end();) {
    // Progress counts from the scripted time, not from the frame that fed the press: a drag from
    // 1.0 lasting 0.5 s is at t = 0.4 when the clock reads 1.2. A drag of zero seconds is done at
    // once, which avoids dividing by zero.
    bool done = due >= it->time + it->seconds;
    float t = done ? 1.0f : static_cast<float>((now - it->time) / it->seconds);
    Vec2 at = Lerp(it->from, it->to, t) * k;
    Touch(world, Kind::Move, it->id, at);
    if (done) {
      Touch(world, Kind::Up, it->id, at);
      it = drags_.erase(it);
    } else {
      ++it;
    }
  }
  // Stops at the first action not yet due, which is why the list must be sorted. After a long
  // frame several actions are fed together, in order.
  for (; next_ < script_.actions.size() && script_.actions[next_].time <= due; ++next_) {
    const ScriptedInput& a = script_.actions[next_];
    switch (a.kind) {
      case Kind::Drag:
        Touch(world, Kind::Down, a.id, a.from * k);
        // Joins the list after this frame's drag pass, so the first move comes on the next call,
        // and even a drag of zero seconds spans two frames.
        drags_.push_back(a);
        break;
      case Kind::KeyDown:
      case Kind::KeyUp: {
        bool down = a.kind == Kind::KeyDown;
        // Escape also drives the game's back key, besides the raw event sent below.
        if (down && a.key == Key::Escape) world.GetInput().PressBack();
        InputEvent e;
        e.kind = down ? InputEventKind::KeyDown : InputEventKind::KeyUp;
        e.key = a.key;
        if (raw_) raw_(e);
        break;
      }
      case Kind::Wheel: {
        InputEvent e;
        e.kind = InputEventKind::Wheel;
        e.wheel = a.wheel;
        if (raw_) raw_(e);
        break;
      }
      default: Touch(world, a.kind, a.id, a.from * k); break;
    }
  }
}

// ---- recording --------------------------------------------------------------

void InputRecorder::WriteTouches(World& world, float unitsPerPixel) {
  // Negative means no frame has begun, so there are no sampled touches to write.
  if (frameStart_ < 0) return;
  InputScript frame;
  for (const eng::Touch& t : world.GetInput().AllTouches()) {
    ScriptedInput a;
    a.time = frameStart_;
    a.id = t.id;
    a.from = t.position * unitsPerPixel;
    switch (t.phase) {
      case TouchPhase::Began: a.kind = Kind::Down; break;
      case TouchPhase::Moved: a.kind = Kind::Move; break;
      case TouchPhase::Ended: a.kind = Kind::Up; break;
      case TouchPhase::Cancelled: a.kind = Kind::Cancel; break;
      // A resting touch changes nothing on replay; this continues the outer loop, so no action is
      // added.
      case TouchPhase::Stationary: continue;
    }
    frame.actions.push_back(a);
  }
  out_ << frame.Format();
}

void InputRecorder::BeforeFrame(World& world, float unitsPerPixel) {
  // The touches carry the previous frame's start and the pending events a later or equal time, so
  // touches go first to keep the text in time order. The new start is noted last because
  // WriteTouches still needs the old one.
  WriteTouches(world, unitsPerPixel);
  out_ << pending_;
  pending_.clear();
  out_.flush();
  frameStart_ = world.GetClock().realTime;
}

void InputRecorder::RawEvent(World& world, const InputEvent& e) {
  InputScript one;
  ScriptedInput a;
  a.time = world.GetClock().realTime;
  if ((e.kind == InputEventKind::KeyDown && !e.repeat) || e.kind == InputEventKind::KeyUp) {
    a.kind = e.kind == InputEventKind::KeyDown ? Kind::KeyDown : Kind::KeyUp;
    a.key = e.key;
    // Parse rejects a key it cannot name, so an unknown key is dropped here.
    if (a.key == Key::Unknown) return;
  } else if (e.kind == InputEventKind::Wheel) {
    a.kind = Kind::Wheel;
    a.wheel = e.wheel;
  } else {
    return;
  }
  one.actions.push_back(a);
  // Held back as text until the touches of the frame before it are written.
  pending_ += one.Format();
}

void InputRecorder::Finish(World& world, float unitsPerPixel) {
  WriteTouches(world, unitsPerPixel);
  out_ << pending_;
  pending_.clear();
  out_.flush();
  // Back to the state before any frame, so a second Finish writes no touches twice.
  frameStart_ = -1;
}

}  // namespace eng
