#pragma once
// The autoplayer plays the game scene the way a person does: it drags a
// finger on the left half of the screen through the touch input to turn the
// view toward a zombie, taps the HUD's scope button, sets the zoom slider,
// holds its breath, and taps the HUD's fire button, each tap a second finger
// put down on the button's place on the screen and lifted a frame later. It
// reads the scene to decide where to look, but never moves objects or deals
// damage itself.
#include <cstdint>
#include <random>

#include "engine/core/World.h"

namespace app {

class Autoplayer {
 public:
  explicit Autoplayer(uint64_t seed) : rng_(seed ^ 0x9e3779b97f4a7c15ull) {}
  /// Feeds this frame's input; call before World::Frame.
  void BeforeFrame(eng::World& world);
  /// Taps on the fire button so far.
  int ShotsFired() const { return shots_; }

 private:
  void Lift(eng::World& world);
  /// Puts the tapping finger down on the HUD object named `button` (lifted next frame); false when
  /// the button is not on screen or a tap is under way.
  bool Tap(eng::World& world, const char* button);
  void LiftTap(eng::World& world);
  std::mt19937_64 rng_;
  eng::HandleId target_;
  bool aimHead_ = false;
  bool fingerDown_ = false;
  eng::Vec2 finger_{0};  // touch coordinates, origin bottom-left
  int settle_ = 0;       // frames the aim has been on target
  int shots_ = 0;
  int liftFrames_ = 0;
  bool tapDown_ = false;
  eng::Vec2 tapAt_{0};
  int tapRest_ = 0;  // frames to wait before the next tap, so the game shows the last one's effect
};

}  // namespace app
