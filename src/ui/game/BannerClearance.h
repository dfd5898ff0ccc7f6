#pragma once
// Keeps a box clear of the advert banner at the bottom of the screen: the
// box fills its parent, except that while a banner shows its bottom edge
// sits the banner's height higher (less what its contents leave free
// anyway). The HUD's bottom row (radar, fire and scope buttons, zoom slider,
// hints), the game-over panel's and the main menu's contents live in one, so
// no control sits under the advert, where a thumb meant for it would open
// the advert instead.
#include "platform/ui.h"

namespace holdout {

class BannerClearance : public Component<BannerClearance> {
 public:
  /// Canvas units at the bottom that the box's contents leave free anyway:
  /// the box rises only by what the banner needs beyond them (scene data).
  float freeBelow = 0;

  /// Canvas units kept clear at the bottom after the latest frame (0 while no banner shows).
  float Clearance() const { return clearance_; }

  /// Follows the banner every frame (it may load, hide or change height
  /// with the screen at any time, also before this scene started). Engine only.
  void OnFrame() override;

 private:
  float clearance_ = 0;
};

}  // namespace holdout
