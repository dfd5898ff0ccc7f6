// holdout_resources FOLDER: writes the game's resources into FOLDER: the
// resource pictures (the menu's service logos and promotion cards, drawn by
// content/art) as PNG files, and the synthesised sounds as one sound bank
// (Sounds/game.bank), so a start reads them instead of making them again.
// The build runs it after linking the game.
#include <cstdio>
#include <filesystem>

#include "content/art/MenuPictures.h"
#include "content/sounds/Sounds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: holdout_resources FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  bool pictures = content::WriteResourcePictures(folder);
  bool sounds = content::WriteSoundBank(folder / "Sounds" / "game.bank");
  return pictures && sounds ? 0 : 1;
}
