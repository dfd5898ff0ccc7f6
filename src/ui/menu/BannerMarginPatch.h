#pragma once
// A backing strip under the advert banner: as tall as the banner and shown
// while one is on screen (the ad controller's BannerLoaded / BannerClosed).
#include "platform/ui.h"

namespace holdout {

class BannerMarginPatch : public Component<BannerMarginPatch> {
 public:
  /// The strip's image. Scene data.
  Ref<UiImage> spBannerPatch;

  /// Listens to the banner events while enabled. Engine only.
  void OnEnabled() override;
  void OnDisabled() override;
  /// Makes the strip `heightPixels` screen pixels tall (keeping its width) and shows it.
  void OnBannerLoaded(float heightPixels);
  /// Hides the strip.
  void OnBannerClosed();
  /// Keeps the strip that many pixels tall when the screen changes size. Engine only.
  void OnFrame() override { FitStrip(); }

 private:
  void FitStrip();
  float heightPixels_ = 0;  // as the latest BannerLoaded gave it
};

}  // namespace holdout
