#pragma once
// The autoplayer plays the game scene the way a person does: it drags a
// finger on the left half of the screen through the touch input to turn the
// view toward a zombie, raises the scope, holds its breath, and fires through
// the game's own fire control. It reads the scene to decide where to look,
// but never moves objects or deals damage itself.
#include <cstdint>
#include <random>

#include "engine/core/World.h"

namespace app {

class Autoplayer {
 public:
  explicit Autoplayer(uint64_t seed) : rng_(seed ^ 0x9e3779b97f4a7c15ull) {}
  /// Feeds this frame's input; call before World::Frame.
  void BeforeFrame(eng::World& world);
  int ShotsFired() const { return shots_; }

 private:
  void Lift(eng::World& world);
  std::mt19937_64 rng_;
  eng::HandleId target_;
  bool aimHead_ = false;
  bool fingerDown_ = false;
  eng::Vec2 finger_{0};  // touch coordinates, origin bottom-left
  int settle_ = 0;       // frames the aim has been on target
  int shots_ = 0;
  int liftFrames_ = 0;
};

}  // namespace app
