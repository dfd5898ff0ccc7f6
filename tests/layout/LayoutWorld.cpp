#include "layout/LayoutWorld.h"

#include <algorithm>
#include <cstdio>

#include "ControlsHint.h"
#include "app/Manager.h"

namespace testing_support {
namespace {

std::string Describe(const eng::UiElement& e) {
  char rect[96];
  std::snprintf(rect, sizeof rect, " [%.0f %.0f %.0f %.0f]", e.rect.x, e.rect.y, e.rect.width, e.rect.height);
  return e.path + (e.text.empty() ? "" : " \"" + e.text + "\"") + rect;
}

bool Inside(const eng::Rect& inner, const eng::Rect& outer, float slack) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.XMax() <= outer.XMax() + slack &&
         inner.YMax() <= outer.YMax() + slack;
}

float OverlapArea(const eng::Rect& a, const eng::Rect& b) {
  const float w = std::min(a.XMax(), b.XMax()) - std::max(a.x, b.x);
  const float h = std::min(a.YMax(), b.YMax()) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

LayoutWorld::LayoutWorld(int width, int height, bool consent) {
  holdout::Manager::ResetForTests();
  world.MakeCurrent();
  eng::AudioSystem::DisableDevice();
  world.GetRandom().Seed(7);
  world.SetScreenSize(width, height);
  if (consent) world.Store().SetInt(holdout::Manager::COPPA_ALREADY_SHOWED, 100);
  // A player past the first minutes' advert cap, so the interstitial's screen can be laid out.
  if (consent) world.Store().SetInt(sdk::HouseAds::kFirstPlayKey, 0);
  services = sdk::InstallOfflineServices(sdk::ResolveSettings({}, std::string("Ada"), 1.0, 0.2));
  content::RegisterScenes(world);
}

LayoutWorld::~LayoutWorld() {
  sdk::UninstallServices();
  holdout::Manager::ResetForTests();
}

void LayoutWorld::Start(int index) { content::StartAt(world, index); }

void LayoutWorld::Run(double seconds) {
  const double end = world.GetClock().SessionTime() + seconds - 1e-9;
  while (world.GetClock().SessionTime() < end) {
    controls.BeforeFrame(world);
    world.Frame(1.0f / 30.0f);
  }
}

std::vector<std::string> LayoutFaults(const std::vector<eng::UiElement>& elements, int width, int height) {
  std::vector<std::string> faults;
  const eng::Rect screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
  constexpr float kSlack = 1.0f;  // a pixel of rounding
  for (const eng::UiElement& e : elements) {
    if (e.kind != "image" && !Inside(e.rect, screen, kSlack)) faults.push_back("off the screen: " + Describe(e));
    if (e.textRect && !Inside(*e.textRect, e.rect, kSlack)) faults.push_back("text does not fit: " + Describe(e));
  }
  for (size_t i = 0; i < elements.size(); ++i)
    for (size_t j = i + 1; j < elements.size(); ++j)
      if (elements[i].interactive && elements[j].interactive && OverlapArea(elements[i].rect, elements[j].rect) > 1)
        faults.push_back("overlap: " + Describe(elements[i]) + " and " + Describe(elements[j]));
  // Texts of one panel written over one another: a wave number under the
  // kills, say. (A panel in front may cover another's texts: a prompt's card.)
  for (size_t i = 0; i < elements.size(); ++i)
    for (size_t j = i + 1; j < elements.size(); ++j) {
      const eng::UiElement &a = elements[i], &b = elements[j];
      if (a.kind != "label" || b.kind != "label" || a.panel != b.panel || !a.textRect || !b.textRect) continue;
      // A text's picture is a line tall: the blank above and below its glyphs may touch the next line's.
      const float smaller = std::min(a.textRect->width * a.textRect->height, b.textRect->width * b.textRect->height);
      if (OverlapArea(*a.textRect, *b.textRect) > 0.2f * smaller)
        faults.push_back("texts over one another: " + Describe(a) + " and " + Describe(b));
    }
  return faults;
}

}  // namespace testing_support
