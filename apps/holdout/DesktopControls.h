#pragma once
// Desktop controls bound to the game's own operations. The mouse already
// acts as one touch (the window backend feeds it to the touch input), so a
// drag on the left half aims exactly as a finger does; these bindings add
// fire, scope, zoom, hold breath, play from the menu, play again and the
// leaderboard at game over. While an advert or the leaderboard shows, every
// key and click goes to it instead (the services' host).
#include "engine/backend/InputEvent.h"
#include "engine/core/World.h"

namespace app {

class DesktopControls {
 public:
  void Handle(eng::World& world, const eng::InputEvent& event);

 private:
  float zoomLevel_ = 0;  // the scope magnification, 0 (30 degrees) to 1 (5 degrees)
};

}  // namespace app
