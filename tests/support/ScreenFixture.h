#pragma once
// A world with the service fakes (ServicesFixture) and what a test of a
// screen on the canvas does as a player: tap a spot, press the back key, read
// the panels showing and find a named box's centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/PlayerSettings.h"
#include "engine/ui/UiSystem.h"
#include "support/ServiceFakes.h"

namespace testing_support {

class ScreenFixture : public ServicesFixture {
 protected:
  // A player who has answered the name prompt before (PlayerNameTests show it).
  ScreenFixture() { world.Store().SetInt(holdout::PlayerSettings::KEY_PLAYER_NAME_ASKED, 1); }
  /// A finger taps at canvas units (one per pixel on a 1280 x 720 screen), a frame down and a frame up.
  void Tap(eng::Vec2 at) {
    world.GetInput().PointerDown(5, at);
    Step();
    world.GetInput().PointerUp(5, at);
    Step();
  }
  /// The back key, pressed for one frame.
  void Back() {
    world.GetInput().PressBack();
    Step();
  }
  std::vector<std::string> Panels() { return eng::UiSystem::Of(world).VisiblePanels(); }
  bool Shows(const char* panel) {
    auto p = Panels();
    return std::find(p.begin(), p.end(), panel) != p.end();
  }
  /// The centre of the named active object's box; a test failure when none shows.
  eng::Vec2 CentreOf(const char* name) {
    for (eng::Object* o : world.LiveObjects())
      if (o->Name() == name && o->ActiveInHierarchy())
        if (auto* r = o->Get<eng::UiRect>()) return r->CanvasCentre();
    ADD_FAILURE() << "no " << name << " on screen";
    return eng::Vec2(-100);
  }
};

}  // namespace testing_support
