// holdout_resources FOLDER: writes the game's resource pictures (the menu's
// service logos and promotion cards, drawn by content/art) into FOLDER as
// PNG files. The build runs it after linking the game.
#include <cstdio>

#include "content/art/MenuPictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: holdout_resources FOLDER\n");
    return 2;
  }
  return content::WriteResourcePictures(argv[1]) ? 0 : 1;
}
