/*
 * Turns a scene-chosen game number into a store link for the operating system to open.
 */
#include "ui/menu/MoreGames.h"

namespace holdout {

const MoreGames::StoreIds* MoreGames::Entry(Game game) {
  int n = static_cast<int>(game);
  // Numbers start at 1: game 7 reads index 6, while 0 and 8 give null.
  if (n < 1 || n > static_cast<int>(kGames.size())) return nullptr;
  return &kGames[static_cast<size_t>(n - 1)];
}

void MoreGames::OnClick() {
  if (const StoreIds* entry = Entry(game)) ShowGameInStore(std::string(GOOGLE_PLAY_URL) + entry->android);
}

void MoreGames::ShowGameInStore(const std::string& gameURL) { OpenLink(gameURL); }

}  // namespace holdout
