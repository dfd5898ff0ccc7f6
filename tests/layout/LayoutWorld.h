#pragma once
// The real game (its three scenes, the offline services, the desktop's
// touch bindings) in a headless world on a screen of a chosen size, and the
// checks every screen's layout must pass, read from the same element list
// that --dump-layout writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesktopControls.h"
#include "LayoutDump.h"
#include "app/Manager.h"
#include "content/Content.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "sdk/OfflineServices.h"

namespace testing_support {

class LayoutWorld {
 public:
  /// A world whose window is `width` x `height` pixels. `consent`: the
  /// consent panel was accepted earlier (the services and adverts start).
  LayoutWorld(int width, int height, bool consent);
  ~LayoutWorld();
  LayoutWorld(const LayoutWorld&) = delete;
  LayoutWorld& operator=(const LayoutWorld&) = delete;

  /// Starts in scene `index` (1 menu, 2 game).
  void Start(int index);
  /// Runs frames for `seconds` of game time, feeding the desktop bindings as the binary does.
  void Run(double seconds);
  /// What is on screen now.
  std::vector<eng::UiElement> Elements() { return app::ScreenElements(world); }

  eng::World world;
  sdk::OfflineServices services;
  app::DesktopControls controls{false};  // the phone's controls: the HUD as a touch screen shows it
};

/// What is wrong with a screen's layout, one line per fault; empty when it is sound:
///  - a button, slider or label reaches outside the screen;
///  - two interactive elements overlap (the advert banner is one: a tap on it is the advert's);
///  - a text runs outside its label's box (or its button), or over another text.
std::vector<std::string> LayoutFaults(const std::vector<eng::UiElement>& elements, int width, int height);

}  // namespace testing_support
