/*
 * Follows the advert banner through two events, resizing and showing the strip on load and hiding
 * it on close. Both handlers are added and removed together, so a disabled component no longer
 * reacts to the banner.
 */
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
  UiImage* strip = spBannerPatch.Get();
  if (!strip) return;
  // The height is set before the strip is activated, so it doesn't appear at its old size.
  if (UiRect* box = strip->Box()) box->size.y = heightPixels;
  strip->Owner().SetActive(true);
}

void BannerMarginPatch::OnBannerClosed() {
  if (UiImage* strip = spBannerPatch.Get()) strip->Owner().SetActive(false);
}

}  // namespace holdout
