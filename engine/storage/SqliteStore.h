#pragma once
// The key-value store kept in an SQLite file, `settings.db` in the data folder.
//
// Every entry is loaded into memory when the store opens, so reads never touch
// the file. Writes change the in-memory copy and remember the key; Commit()
// writes the remembered keys (new values and deletions) in one transaction, so
// the writes of a frame reach the file together or not at all. A write that
// leaves a value as it was is not remembered: a save touches only the keys
// this process changed, and another game on the same folder keeps its own.
// The file uses write-ahead logging with full syncing: a committed write
// survives both a killed process and a power cut.
//
// Several games may share one data folder. The file is checked and read in one
// transaction, so a second game never sees a first one's half-made table, and
// a new or busy file is never taken for a damaged one. Commit() never waits
// for another process's lock: the changes stay pending and a later frame
// saves them; only closing waits (a little) to save what is left.
//
// What Open() does with a file it cannot use as it is:
// - locked by another process for longer than the open may wait: runs on the
//   defaults without saving (the file is left alone) and says so;
// - read-only (the file or its folder): runs on the values the file holds, in
//   memory, with one warning that nothing will be saved; the file is kept;
// - not a database, damaged, foreign tables: logged, renamed aside to
//   `settings.db.corrupt-<unix seconds>` and replaced by an empty store (unless
//   another launch has already done so: then its new store is opened);
// - any other failure (cannot open or create, I/O error): logged, the file is
//   left alone and the game runs without saving.
// Open() never fails: the last three cases and the locked one return a
// MemoryStore so the game runs on.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "engine/storage/KeyValueStore.h"
#include "engine/storage/SettingsTable.h"
#include "engine/storage/StoreFiles.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class SqliteStore : public KeyValueStore {
 public:
  /// The file name of the store inside its folder.
  static constexpr const char* kFileName = "settings.db";
  /// How long Open() waits for another process's lock before running without saving.
  static constexpr std::chrono::milliseconds kOpenWait{2000};
  /// How long closing waits for another process's lock to save the last changes.
  static constexpr std::chrono::milliseconds kCloseWait{1000};

  /// Opens or creates `folder/settings.db`, creating `folder` when missing;
  /// waits at most `lock_wait` for a lock another process holds. Never fails:
  /// see the top of this file for what happens to a file it cannot use.
  static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& folder,
                                             std::chrono::milliseconds lock_wait = kOpenWait);

  /// Commits whatever is pending, waiting up to kCloseWait for another
  /// process's lock, then closes the file. What still cannot be saved is logged.
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int GetInt(const std::string& key, int fallback = 0) const override;
  float GetFloat(const std::string& key, float fallback = 0) const override;
  std::string GetText(const std::string& key, const std::string& fallback = "") const override;
  bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
  void SetInt(const std::string& key, int value) override;
  void SetFloat(const std::string& key, float value) override;
  void SetText(const std::string& key, const std::string& value) override;
  void SetMaxInt(const std::string& key, int value) override;
  void DeleteKey(const std::string& key) override;
  /// Writes every change since the last successful commit in one transaction,
  /// without waiting: when another process holds the lock (or anything else
  /// fails) the changes stay pending for the next call and the error is logged
  /// (once per run of failures with the same cause).
  void Commit() override;

  const std::filesystem::path& File() const { return file_; }
  /// Number of keys written or deleted since the last successful commit.
  size_t PendingChanges() const { return pending_.size(); }
  unsigned long long Saves() const override { return saves_; }

 private:
  using Outcome = settings_table::Outcome;
  /// How a pending key is written: its value as it is, or never lowering the stored one.
  enum class Write { Value, Max };
  struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
  /// The budget of the busy handler: frames get none, opening and closing some.
  struct LockWait {
    int budget_ms = 0;
    int waited_ms = 0;
  };

  explicit SqliteStore(std::filesystem::path file) : file_(std::move(file)) {}
  /// One go at Open(). Sets `*replaced` (when given) instead of setting a bad
  /// file aside if another process replaced it since it was read.
  static std::unique_ptr<KeyValueStore> OpenFile(const std::filesystem::path& file, int budget_ms, bool* replaced);
  static int WaitForLock(void* wait, int attempts);
  /// Opens file_ (read-write, else read-only), checks and reads it, creating
  /// the table in a new file. `error` says why when the outcome is not Ours,
  /// and why the file is read-only when read_only_ is set.
  Outcome Start(bool existed, std::string& error);
  int Connect(int flags, const std::string& name);
  /// Reads the file inside a transaction begun with `begin`; creates the
  /// table when the file is fresh and `create` is set.
  Outcome ReadIn(const char* begin, bool create, std::string& error);
  /// Makes the write-ahead log, syncing and the write statements ready.
  bool PrepareWrites(std::string& error);
  bool Prepare(const char* sql, Statement& out, std::string& error);
  /// Sets `key` in memory and marks it for the next commit, unless it already holds `value`.
  void Remember(const std::string& key, StoredValue value, Write how);
  bool WriteKey(const std::string& key, Write how, std::string& error);
  bool WritePending(std::string& error);
  void Close();

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  bool read_only_ = false;
  store_files::FileId seen_{};  ///< the file as it was read, to notice it being replaced
  LockWait wait_;
  Statement begin_, commit_, rollback_, upsert_, upsert_max_, erase_;
  StoredValues values_;
  std::map<std::string, Write> pending_;
  int failed_commits_ = 0;
  unsigned long long saves_ = 0;
  std::string last_error_;
};

}  // namespace eng
