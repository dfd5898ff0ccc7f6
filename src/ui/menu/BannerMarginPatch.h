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
  /// Makes the strip `heightPixels` units tall (keeping its width) and shows it.
  void OnBannerLoaded(float heightPixels);
  /// Hides the strip.
  void OnBannerClosed();
};

}  // namespace holdout
