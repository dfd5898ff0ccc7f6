// give_consent DIR: stores the player's consent ("key_coppa" of 1) in the
// settings of data folder DIR, as the consent screen leaves it, so a
// headless run on that folder starts the offline services (adverts too).
#include <cstdio>

#include "app/Manager.h"
#include "engine/storage/SqliteStore.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: give_consent DATA_FOLDER\n");
    return 2;
  }
  auto store = eng::SqliteStore::Open(argv[1]);
  if (!store) {
    std::fprintf(stderr, "give_consent: cannot open the settings in %s\n", argv[1]);
    return 1;
  }
  store->SetInt(holdout::Manager::COPPA_ALREADY_SHOWED, 1);
  store->Commit();
  return 0;
}
