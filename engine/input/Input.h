#pragma once
// Touch input and the back key as the game sees them for one frame. A
// backend (or a test, or the autoplayer) feeds the next frame's state; the
// world makes it current at the start of the frame.
#include <vector>

#include "engine/core/Math.h"

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
  int id = 0;
  /// Pixels, origin at the bottom-left corner of the screen, y up.
  Vec2 position{0};
  TouchPhase phase = TouchPhase::Began;
};

struct Screen {
  int width = 1280;   ///< pixels
  int height = 720;   ///< pixels
  float dpi = 96;
  /// The application's orientation settings: whether the screen may turn to
  /// either landscape side (the desktop window is landscape).
  bool rotatesToLandscapeLeft = true;
  bool rotatesToLandscapeRight = true;
};

class Input {
 public:
  /// Touches of the current frame, in a stable order (oldest first).
  const std::vector<Touch>& Touches() const { return touches_; }
  /// True in the frame the back key was pressed.
  bool BackPressed() const { return back_; }

  // Feeding side: called by backends and drivers before the frame starts.
  /// A finger (or the mouse) goes down, moves, or lifts at a position.
  void PointerDown(int id, Vec2 position);
  void PointerMove(int id, Vec2 position);
  void PointerUp(int id, Vec2 position);
  void PointerCancel(int id);
  void PressBack() {
    if (!suspended_) backNext_ = true;
  }
  /// While suspended (a full-screen overlay owns the input), live touches end
  /// as cancelled, new ones and the back key are ignored, and the game sees
  /// no touches; the overlay takes its input elsewhere. Main thread.
  void SetSuspended(bool suspended);
  bool Suspended() const { return suspended_; }
  /// Makes the fed state current: called by the world in step 2 of a frame.
  void Sample();

 private:
  struct Pointer {
    int id;
    Vec2 position;
    bool down;      // still pressed
    bool began;     // went down since the last sample
    bool moved;     // moved since the last sample
    bool ended;
    bool cancelled;
  };
  std::vector<Pointer> pointers_;
  std::vector<Touch> touches_;
  bool back_ = false;
  bool backNext_ = false;
  bool suspended_ = false;
  Pointer* Find(int id);
};

}  // namespace eng
