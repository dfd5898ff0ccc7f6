#pragma once
// What is on screen, element by element: the canvases' buttons, sliders,
// labels and images and the parts of the overlays drawn over them (an
// advert, the leaderboard), for --dump-layout and the layout tests.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/ui/UiElement.h"

namespace app {

/// Every visible element, canvases first (lowest first, in draw order), then
/// the overlays as they draw. Screen pixels, origin top-left. Main thread.
std::vector<eng::UiElement> ScreenElements(eng::World& world);

/// The elements as a JSON array of {"panel", "name", "path", "kind", "text",
/// "rect": [x, y, w, h], "interactive"} (and "textRect" where a text was
/// laid out), each rect moved by `offset` pixels.
nlohmann::json LayoutJson(const std::vector<eng::UiElement>& elements, eng::Vec2 offset = eng::Vec2(0));

/// Writes LayoutJson of the screen now to `path`, in the window's pixels
/// (origin at its top-left: a band of a narrow window starts lower down);
/// false (with `error` set) when it cannot be written.
bool WriteLayoutDump(eng::World& world, const std::string& path, std::string& error);

}  // namespace app
