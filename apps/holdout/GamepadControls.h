#pragma once
// A game controller bound to the game's own operations, as a console
// shooter binds them. While the game plays: the right stick aims (the look
// sensitivity applies; a radial dead zone, a power curve, and a turn that
// speeds up while the stick is held at its edge), the left trigger holds the
// scope up, the right trigger fires, the bumpers zoom out and in, A holds
// the breath and Start pauses. B is the back key everywhere (it closes an
// advert or the leaderboard too). Anywhere else (the menu, its prompts and
// panels, the pause and game-over panels) the d-pad moves a visible focus
// between the buttons on screen and A presses the focused one; on a slider,
// left and right move its value. Start resumes a paused game.
#include "engine/backend/Gamepad.h"
#include "engine/core/Handle.h"
#include "engine/core/World.h"

namespace app {

/// How the right stick becomes a look rate.
struct StickResponse {
  /// Stick deflection (0..1, radial) read as none: pads rest a little off centre.
  float deadZone = 0.15f;
  /// Power of the curve from the dead zone's edge to a full push: fine aim near the centre.
  float exponent = 2.0f;
  /// Look rate of a full push, in the aim controller's rate units (degrees per second over the
  /// sensitivity and the rifle's multiplier): at the middle sensitivity an unscoped full push turns
  /// about 110 degrees a second, and the scope slows it as it slows a drag.
  float lookRate = 2.0f;
  /// Deflection from which the stick counts as held at its edge.
  float edge = 0.9f;
  /// Extra share of the rate once held at the edge for edgeRampSeconds (a turn that speeds up).
  float edgeBoost = 0.75f;
  float edgeRampSeconds = 0.5f;
};

/// The look rate for stick position `stick` (x right, y down, each -1..1) held at its edge for
/// `edgeSeconds` real seconds: zero inside the dead zone, then the curve along the stick's direction.
eng::Vec2 StickLook(eng::Vec2 stick, float edgeSeconds, const StickResponse& response = {});

class GamepadControls {
 public:
  /// Trigger pull at which a trigger presses, and below which a pressed one lets go.
  static constexpr float kTriggerPress = 0.5f, kTriggerRelease = 0.35f;
  /// Zoom slider steps per bumper press (as a wheel notch).
  static constexpr float kZoomStep = 0.15f;
  /// Name of the focus frame put on the focused button.
  static constexpr const char* kFocusFrame = "PadFocus";

  StickResponse stick;

  /// One frame of the pad, before World::Frame; `realDt` is the last frame's real length. Main thread.
  void Frame(eng::World& world, const eng::GamepadState& pad, float realDt);
  /// The focused button or slider's object, or null (tests).
  eng::Object* Focused() const;

 private:
  void Play(eng::World& world, const eng::GamepadState& pad, float realDt);
  void LeavePlay(eng::World& world);
  void Navigate(eng::World& world, const eng::GamepadState& pad);
  void SetFocus(eng::World& world, eng::Object* target);

  bool playing_ = false;    // the last frame was a playing one
  bool fireHeld_ = false, scopeHeld_ = false, breathHeld_ = false;
  float edgeSeconds_ = 0;
  eng::HandleId focus_, frame_;  // the focused element's object, its focus frame
};

}  // namespace app
