#pragma once
// A file-system layer for SQLite that forwards everything to the default one
// and lets a test watch and steer the moments where races happen: it counts
// the sleeps connections take while waiting for a lock, and runs a test's
// action at the N-th time a connection lets go of a database file's lock, or
// at the first sleep. It can also play a full disk: every write, growth and
// new shared-memory page then fails as the default layer fails on ENOSPC.
// Registered as the default layer while it lives, so the store under test
// uses it without knowing.
#include <sqlite3.h>

#include <functional>
#include <utility>

namespace eng::test_support {

class SqliteShim {
 public:
  SqliteShim() {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "holdout-test-shim";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    vfs_.pNext = nullptr;
    vfs_.xOpen = &Open;
    vfs_.xSleep = &Sleep;
    current_ = this;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~SqliteShim() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(base_, 1);
    current_ = nullptr;
  }
  SqliteShim(const SqliteShim&) = delete;
  SqliteShim& operator=(const SqliteShim&) = delete;

  /// Runs `action` right after the `n`-th release of a database file's lock
  /// (counted from now, over every connection), once.
  void AtUnlock(int n, std::function<void()> action) {
    unlocks_left_ = n;
    at_unlock_ = std::move(action);
  }
  /// Runs `action` at the next sleep a connection takes, once.
  void AtSleep(std::function<void()> action) { at_sleep_ = std::move(action); }
  /// From now on, writes and file growth fail with SQLITE_FULL and new
  /// shared-memory pages with SQLITE_IOERR_SHMSIZE, as on a full disk.
  void FillDisk(bool full = true) { diskFull_ = full; }
  /// Sleeps taken (waiting for a lock) since the shim was made or last reset.
  int Sleeps() const { return sleeps_; }
  void ResetSleeps() { sleeps_ = 0; }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool database;
  };
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
  static const sqlite3_io_methods* M(sqlite3_file* f) { return Real(f)->pMethods; }

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    int rc = current_->base_->xOpen(current_->base_, name, file->real, flags, out_flags);
    file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
    return rc;
  }
  static int Sleep(sqlite3_vfs*, int micros) {
    ++current_->sleeps_;
    if (auto action = std::exchange(current_->at_sleep_, nullptr)) action();
    return current_->base_->xSleep(current_->base_, micros);
  }
  static int Unlock(sqlite3_file* f, int level) {
    int rc = M(f)->xUnlock(Real(f), level);
    SqliteShim* shim = current_;
    if (reinterpret_cast<File*>(f)->database && level == SQLITE_LOCK_NONE && shim->unlocks_left_ > 0 &&
        --shim->unlocks_left_ == 0)
      if (auto action = std::exchange(shim->at_unlock_, nullptr)) action();
    return rc;
  }

  static int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
    return current_->diskFull_ ? SQLITE_FULL : M(f)->xWrite(Real(f), p, n, at);
  }
  static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    sqlite3_int64 now = 0;
    if (current_->diskFull_ && M(f)->xFileSize(Real(f), &now) == SQLITE_OK && size > now) return SQLITE_FULL;
    return M(f)->xTruncate(Real(f), size);
  }
  static int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    if (current_->diskFull_ && extend) {
      *out = nullptr;
      return SQLITE_IOERR_SHMSIZE;
    }
    return M(f)->xShmMap(Real(f), page, size, extend, out);
  }

  static inline const sqlite3_io_methods kMethods = {
      3,
      [](sqlite3_file* f) { return M(f)->xClose(Real(f)); },
      [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return M(f)->xRead(Real(f), p, n, at); },
      &Write,
      &Truncate,
      [](sqlite3_file* f, int flags) { return M(f)->xSync(Real(f), flags); },
      [](sqlite3_file* f, sqlite3_int64* size) { return M(f)->xFileSize(Real(f), size); },
      [](sqlite3_file* f, int level) { return M(f)->xLock(Real(f), level); },
      &Unlock,
      [](sqlite3_file* f, int* out) { return M(f)->xCheckReservedLock(Real(f), out); },
      [](sqlite3_file* f, int op, void* arg) { return M(f)->xFileControl(Real(f), op, arg); },
      [](sqlite3_file* f) { return M(f)->xSectorSize(Real(f)); },
      [](sqlite3_file* f) { return M(f)->xDeviceCharacteristics(Real(f)); },
      &ShmMap,
      [](sqlite3_file* f, int offset, int n, int flags) { return M(f)->xShmLock(Real(f), offset, n, flags); },
      [](sqlite3_file* f) { M(f)->xShmBarrier(Real(f)); },
      [](sqlite3_file* f, int remove) { return M(f)->xShmUnmap(Real(f), remove); },
      [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return M(f)->xFetch(Real(f), at, n, out); },
      [](sqlite3_file* f, sqlite3_int64 at, void* p) { return M(f)->xUnfetch(Real(f), at, p); },
  };

  static inline SqliteShim* current_ = nullptr;
  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
  int sleeps_ = 0;
  bool diskFull_ = false;
  int unlocks_left_ = 0;
  std::function<void()> at_unlock_;
  std::function<void()> at_sleep_;
};

}  // namespace eng::test_support
