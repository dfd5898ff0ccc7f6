// Feeds the bytes as the settings store's file: written as settings.db in an
// empty folder, which SqliteStore::Open then opens; the harness reads a few
// keys, sets one, commits and closes, then opens the folder again.
// Checks that nothing crashes; that every file ends in a store that saves
// (the file was ours, or a bad one was set aside and a new store made in its
// place: never a run that cannot save); and that the value set is there when
// the folder is opened again. One exception: a file SQLite answers with "out
// of memory" (some damaged headers do, e.g. a size that is not a whole number
// of pages) is left alone, since that answer may also be a real shortage,
// which must never get a good file set aside.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>

#include "FuzzSupport.h"
#include "engine/core/Log.h"
#include "engine/storage/SqliteStore.h"

namespace {

fuzz::ScratchFolder& Scratch() {
  static fuzz::ScratchFolder folder;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eng::LogCapture log;
  // What the store logged, for the report of a failed check.
  auto check = [&log](bool ok, const char* what) {
    if (!ok)
      for (const eng::LogLine& line : log.Lines()) std::fprintf(stderr, "log: %s\n", line.text.c_str());
    fuzz::Check(ok, what);
  };
  const std::filesystem::path& folder = Scratch().Fresh();
  {
    std::ofstream file(folder / eng::SqliteStore::kFileName, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::chrono::milliseconds noWait{0};
  {
    std::unique_ptr<eng::KeyValueStore> store = eng::SqliteStore::Open(folder, noWait);
    fuzz::Check(store != nullptr, "Open gives a store");
    if (log.Contains("out of memory; the file is left as it is", eng::LogLevel::Error)) return 0;
    check(dynamic_cast<eng::SqliteStore*>(store.get()) != nullptr, "the store opened saves");
    for (const char* key : {"key_coppa", "fuzz.check", "volume", ""}) {
      (void)store->HasKey(key);
      (void)store->GetInt(key, -1);
      (void)store->GetFloat(key, -1);
    }
    store->SetInt("fuzz.check", 7);
    store->SetMaxInt("fuzz.best", 11);
    store->Commit();
  }
  std::unique_ptr<eng::KeyValueStore> again = eng::SqliteStore::Open(folder, noWait);
  check(dynamic_cast<eng::SqliteStore*>(again.get()) != nullptr, "the store opens again");
  check(again->GetInt("fuzz.check", -1) == 7, "the value set is there when opened again");
  check(again->GetInt("fuzz.best", -1) >= 11, "the best set is there when opened again");
  return 0;
}
