/*
 * Swaps the button's picture for the platform's game-service logo once, at the start; without a
 * manager, or on a platform with no logo, the image is left as it is.
 */
#include "ui/menu/GamesServicesIcon.h"

#include "app/Manager.h"

namespace holdout {

void GamesServicesIcon::OnBegin() {
  serviceIcon = Owner().Get<UiImage>();
  if (serviceIcon) SetupGameServicesIcon();
}

void GamesServicesIcon::SetupGameServicesIcon() {
  Manager* manager = Manager::Instance();
  UiImage* image = serviceIcon.Get();
  if (!manager || !image) return;
  const char* path = manager->platform == Manager::Platform::Android  ? "ServiceIcons/play_games"
                     : manager->platform == Manager::Platform::Amazon ? "ServiceIcons/gamecircle"
                                                                      : nullptr;
  // Returning before the image is touched keeps the scene's picture.
  if (!path) return;
  image->picture = nullptr;
  image->path = path;
}

}  // namespace holdout
