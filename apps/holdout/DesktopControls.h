#pragma once
// Desktop controls bound to the game's own operations, the way a desktop
// shooter's are. While the game plays, the pointer is captured (the window
// asks WantsPointer each frame) and its motion aims through the look
// controller's drag path; left click or Space is the fire button's
// operation, right click or Z the scope button's, the wheel moves the zoom
// slider and Shift holds the breath. Escape is the back key (the window
// presses it), so pausing frees the pointer and resuming captures it
// again. With the pointer free (the pause and game-over panels, an advert,
// the leaderboard, or mouse aim off) the mouse is one finger: clicks press
// the interface's buttons and a drag on the left half aims, as on a phone;
// Enter at game over is retry and L the leaderboard; in the menu Enter plays
// from the main panel. While an advert or the
// leaderboard shows, every key and click goes to it instead (the services'
// host), and while a text field has the focus it takes the keyboard. The
// first game on a data folder shows a short controls hint.
#include "engine/backend/InputEvent.h"
#include "engine/core/Handle.h"
#include "engine/core/World.h"

namespace app {

class DesktopControls {
 public:
  /// Drag pixels per pixel of captured mouse motion. A mouse reports far more pixels for a
  /// hand's movement than a finger drags across a phone's screen, and the look controller's
  /// drag sensitivity is a finger's. At this share the middle sensitivity turns the unscoped view
  /// about a fifth of a degree per pixel and moves the scoped view about a quarter of the
  /// crosshair's screen pixel per pixel at any magnification, a desktop shooter's feel.
  static constexpr float kMouseDragScale = 0.12f;

  /// `mouseAim` false (--aim drag, or the autoplayer playing) never captures the pointer: the
  /// mouse stays a finger, and the HUD keeps the phone's aim-zone tutorial.
  explicit DesktopControls(bool mouseAim = true) : mouseAim_(mouseAim) {}

  /// One raw key, mouse or wheel event (window or script). Main thread, between frames.
  void Handle(eng::World& world, const eng::InputEvent& event);
  /// True while the pointer should be captured: mouse aim, the game playing (alive, not paused)
  /// and no advert or leaderboard showing. Main thread.
  bool WantsPointer(eng::World& world) const;
  /// Once a frame before World::Frame: on a new game screen, the controls hint (and with mouse
  /// aim, no aim-zone tutorial). Main thread.
  void BeforeFrame(eng::World& world);

 private:
  bool mouseAim_ = true;
  float zoomLevel_ = 0;         // the scope magnification, 0 (30 degrees) to 1 (5 degrees)
  eng::HandleId hintScreen_;    // the game screen the hint was last considered for
};

}  // namespace app
