#include "LayoutDump.h"

#include <fstream>

#include "engine/ui/UiSystem.h"
#include "sdk/host/ServiceHost.h"

namespace app {

std::vector<eng::UiElement> ScreenElements(eng::World& world) {
  std::vector<eng::UiElement> out = eng::UiSystem::Of(world).Elements();
  std::vector<eng::UiElement> over = sdk::ServiceHost::Of(world).Elements();
  out.insert(out.end(), over.begin(), over.end());
  return out;
}

nlohmann::json LayoutJson(const std::vector<eng::UiElement>& elements, eng::Vec2 offset) {
  auto rect = [&](const eng::Rect& r) { return nlohmann::json::array({r.x + offset.x, r.y + offset.y, r.width, r.height}); };
  nlohmann::json out = nlohmann::json::array();
  for (const eng::UiElement& e : elements) {
    nlohmann::json j{{"panel", e.panel}, {"name", e.name}, {"path", e.path}, {"kind", e.kind},
                     {"rect", rect(e.rect)}, {"interactive", e.interactive}};
    if (!e.text.empty()) j["text"] = e.text;
    if (e.textRect) j["textRect"] = rect(*e.textRect);
    out.push_back(std::move(j));
  }
  return out;
}

bool WriteLayoutDump(eng::World& world, const std::string& path, std::string& error) {
  std::ofstream file(path, std::ios::trunc);
  const eng::Screen& s = world.GetScreen();
  const eng::Vec2 offset(static_cast<float>(s.left), static_cast<float>(s.windowHeight - s.bottom - s.height));
  if (file) file << LayoutJson(ScreenElements(world), offset).dump(1) << '\n';
  if (!file) {
    error = "cannot write the layout dump " + path;
    return false;
  }
  return true;
}

}  // namespace app
