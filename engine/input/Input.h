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

/// The game's screen: the part of the window (or of a headless run's
/// imagined window) that the cameras, the canvases and the touches use.
/// Usually the whole window; a window narrower than kNarrowestAspect shows the
/// game in a band of that shape across its full width, centred, with black
/// above and below, so the interface never sees a shape it was not laid out for.
struct Screen {
  static constexpr float kNarrowestAspect = 4.0f / 3.0f;
  int width = 1280;   ///< pixels
  int height = 720;   ///< pixels
  int windowWidth = 1280;   ///< the whole drawable, pixels
  int windowHeight = 720;   ///< see windowWidth
  int left = 0;    ///< pixels from the window's left edge to the game's screen
  int bottom = 0;  ///< pixels from the window's bottom edge to the game's screen
  float dpi = 96;
  /// The application's orientation settings: whether the screen may turn to
  /// either landscape side (the desktop window is landscape).
  bool rotatesToLandscapeLeft = true;
  bool rotatesToLandscapeRight = true;

  /// The window is now `windowW` x `windowH` pixels (each at least 1): sets the
  /// window size and the game's screen in it (World::SetScreenSize is the way in).
  void Fit(int windowW, int windowH);
  /// True when the game's screen leaves part of the window black.
  bool Banded() const { return width != windowWidth || height != windowHeight; }
  /// A window position (pixels, origin bottom-left) on the game's screen.
  Vec2 FromWindow(Vec2 p) const { return p - Vec2(static_cast<float>(left), static_cast<float>(bottom)); }
};

class Input {
 public:
  /// Touches of the current frame that the interface has not claimed, in a
  /// stable order (oldest first). This is what look and aim drivers read.
  const std::vector<Touch>& Touches() const { return free_; }
  /// Every touch of the current frame, claimed or not (the interface reads these).
  const std::vector<Touch>& AllTouches() const { return touches_; }
  /// Gives touch `id` to the interface for the rest of its life: from now on
  /// (this frame included) Touches() leaves it out. Nothing for an unknown id.
  /// Main thread, after Sample.
  void Claim(int id);
  /// True when touch `id` of this frame was claimed.
  bool IsClaimed(int id) const;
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
    bool claimed = false;  // belongs to the interface
  };
  std::vector<Pointer> pointers_;
  std::vector<Touch> touches_;
  std::vector<Touch> free_;  // touches_ without the claimed ones
  std::vector<int> claimed_;  // ids claimed among touches_
  bool back_ = false;
  bool backNext_ = false;
  bool suspended_ = false;
  Pointer* Find(int id);
};

}  // namespace eng
