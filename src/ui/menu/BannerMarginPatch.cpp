#include "ui/menu/BannerMarginPatch.h"

#include <sstream>

#include "services/AdsController.h"

namespace holdout {

void BannerMarginPatch::OnEnabled() {
  AdsController::BannerLoaded.Add(this, &BannerMarginPatch::OnBannerLoaded);
  AdsController::BannerClosed.Add(this, &BannerMarginPatch::OnBannerClosed);
}

void BannerMarginPatch::OnDisabled() {
  AdsController::BannerLoaded.Remove(this, &BannerMarginPatch::OnBannerLoaded);
  AdsController::BannerClosed.Remove(this, &BannerMarginPatch::OnBannerClosed);
}

void BannerMarginPatch::OnBannerLoaded(float heightPixels) {
  std::ostringstream line;
  line << " BANNER CARGADO: " << heightPixels << " pixeles!";
  Log::Warning(line.str());
  heightPixels_ = heightPixels;
  UiImage* strip = spBannerPatch.Get();
  if (!strip) return;
  FitStrip();
  strip->Owner().SetActive(true);
}

void BannerMarginPatch::FitStrip() {
  UiImage* strip = spBannerPatch.Get();
  UiRect* box = strip ? strip->Box() : nullptr;
  if (!box) return;
  // The banner's height is in screen pixels; the strip's box is in canvas units.
  const UiCanvas* canvas = box->Owner().GetInAncestors<UiCanvas>();
  box->size.y = heightPixels_ * (canvas ? canvas->UnitsPerPixel() : 1.0f);
}

void BannerMarginPatch::OnBannerClosed() {
  if (UiImage* strip = spBannerPatch.Get()) strip->Owner().SetActive(false);
}

}  // namespace holdout
