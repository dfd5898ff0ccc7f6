#include "ui/game/BannerClearance.h"

#include <algorithm>

#include "app/Manager.h"
#include "services/AdsController.h"

namespace holdout {

void BannerClearance::OnFrame() {
  UiRect* box = Owner().Get<UiRect>();
  if (!box) return;
  float units = 0;
  Manager* manager = Manager::Instance();
  AdsController* ads = manager ? manager->ads.Get() : nullptr;
  const UiCanvas* canvas = Owner().GetInAncestors<UiCanvas>();
  if (ads && ads->BannerShowing() && canvas)
    units = std::max(0.0f, AdsController::GetHeightInPixels(BannerSize::Smart) * canvas->UnitsPerPixel() - freeBelow);
  clearance_ = units;
  box->anchorMin = Vec2(0, 0);
  box->anchorMax = Vec2(1, 1);
  box->pivot = Vec2(0.5f);
  box->size = Vec2(0, -units);
  box->position = Vec2(0, 0.5f * units);
}

}  // namespace holdout
