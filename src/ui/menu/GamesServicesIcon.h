#pragma once
// Puts this platform's game-service logo on the image of its object (the
// leaderboard button): "ServiceIcons/play_games" on Android,
// "ServiceIcons/gamecircle" on Amazon, the scene's own picture on iOS.
#include "platform/ui.h"

namespace holdout {

class GamesServicesIcon : public Component<GamesServicesIcon> {
 public:
  /// Takes the image on this object; without one does nothing. Engine only.
  void OnBegin() override;

 private:
  void SetupGameServicesIcon();
  Ref<UiImage> serviceIcon;
};

}  // namespace holdout
