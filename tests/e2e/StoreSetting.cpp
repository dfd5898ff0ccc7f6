// store_setting DIR KEY VALUE: stores the integer VALUE under KEY in the
// settings of data folder DIR, as the game's settings panel would, so a
// headless run on that folder plays with that setting.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/storage/SqliteStore.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: store_setting DATA_FOLDER KEY INTEGER\n");
    return 2;
  }
  char* end = nullptr;
  const long value = std::strtol(argv[3], &end, 10);
  if (end == argv[3] || *end != '\0') {
    std::fprintf(stderr, "store_setting: %s is not a whole number\n", argv[3]);
    return 2;
  }
  auto store = eng::SqliteStore::Open(argv[1]);
  if (!store) {
    std::fprintf(stderr, "store_setting: cannot open the settings in %s\n", argv[1]);
    return 1;
  }
  store->SetInt(argv[2], static_cast<int>(value));
  store->Commit();
  return 0;
}
