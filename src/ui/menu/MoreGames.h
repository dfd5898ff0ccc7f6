#pragma once
// A button that opens the store page of one of the publisher's other games.
#include <array>
#include <string>

#include "platform/engine.h"

namespace holdout {

class MoreGames : public Component<MoreGames> {
 public:
  enum class Game { None = 0, DeadCity = 1, NightRaid = 2, LastConvoy = 3, IronSights = 4, Outbreak = 5,
                    RooftopRescue = 6, Wasteland = 7 };
  struct StoreIds {
    const char* name;     ///< shown on the button
    const char* android;  ///< the Android store's package identifier
    const char* ios;      ///< the iOS store's identifier (not used)
  };

  static constexpr const char* GOOGLE_PLAY_URL = "market://details?id=";
  static constexpr const char* ITUNES_STORE_URL = "";
  /// The sibling games 1 to 7 (build settings).
  static constexpr std::array<StoreIds, 7> kGames{{
      {"Dead City", "com.holdout.deadcity", "1000000001"},
      {"Night Raid", "com.holdout.nightraid", "1000000002"},
      {"Last Convoy", "com.holdout.lastconvoy", "1000000003"},
      {"Iron Sights", "com.holdout.ironsights", "1000000004"},
      {"Outbreak", "com.holdout.outbreak", "1000000005"},
      {"Rooftop Rescue", "com.holdout.rooftoprescue", "1000000006"},
      {"Wasteland", "com.holdout.wasteland", "1000000007"},
  }};

  /// Which game; set in the scene.
  Game game = Game::None;

  /// Opens the Android store page of `game` on every platform; nothing for None. The button's click.
  void OnClick();
  /// Opens `gameURL` with the operating system.
  void ShowGameInStore(const std::string& gameURL);
  /// The entry of `game` in kGames, or null for None (or a value outside the table).
  static const StoreIds* Entry(Game game);
};

}  // namespace holdout
