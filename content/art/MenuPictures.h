#pragma once
// Pictures of the menu, drawn in code: its button icons, the two game-service
// logos and the sibling games' promotion cards. The logos and cards are
// resource pictures ("ServiceIcons/...", "CrossPromoImages/..."): the build
// writes them as PNG files into the application's resource folder, where the
// menu loads them by path. Each is built once. Main thread.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"

namespace content {

/// 96 x 96 white icons: a five-pointed star (rate), a trophy (leaderboard), four tiles (more games).
std::shared_ptr<const eng::Picture> StarIconPicture();
std::shared_ptr<const eng::Picture> TrophyIconPicture();
std::shared_ptr<const eng::Picture> GamesIconPicture();

/// A resource picture the build writes: its path below the resource folder (with ".png") and its pixels.
struct ResourcePicture {
  std::string path;
  std::shared_ptr<const eng::Picture> picture;
};
/// Every resource picture: "ServiceIcons/play_games.png", "ServiceIcons/gamecircle.png"
/// (128 x 128 logos) and the 320 x 180 cards "CrossPromoImages/deadcity.png",
/// "nightraid.png" and "lastconvoy.png".
std::vector<ResourcePicture> ResourcePictures();
/// Writes every resource picture into `folder` (made when missing). False,
/// with an error logged, when one cannot be written.
bool WriteResourcePictures(const std::filesystem::path& folder);

}  // namespace content
