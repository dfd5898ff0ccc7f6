#pragma once
// The key-value store kept in an SQLite file, `settings.db` in the data folder.
//
// Every entry is loaded into memory when the store opens, so reads never touch
// the file. Writes change the in-memory copy and remember the key; Commit()
// writes all remembered keys (new values and deletions) in one transaction, so
// the writes of a frame reach the file together or not at all. The file uses
// write-ahead logging with full syncing: a committed write survives both a
// killed process and a power cut.
//
// A file that cannot be used (not a database, damaged, foreign tables, cannot
// be opened) is logged, renamed aside to `settings.db.corrupt-<unix seconds>`
// and replaced by an empty store. If even that fails, Open() returns a
// MemoryStore so the game runs on, without saving.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>

#include "engine/storage/KeyValueStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class SqliteStore : public KeyValueStore {
 public:
  /// The file name of the store inside its folder.
  static constexpr const char* kFileName = "settings.db";

  /// Opens or creates `folder/settings.db`, creating `folder` when missing.
  /// Never fails: see the top of this file for what happens to a bad file.
  static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& folder);

  /// Commits whatever was written since the last commit, then closes the file.
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int GetInt(const std::string& key, int fallback = 0) const override;
  float GetFloat(const std::string& key, float fallback = 0) const override;
  bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
  void SetInt(const std::string& key, int value) override;
  void SetFloat(const std::string& key, float value) override;
  void DeleteKey(const std::string& key) override;
  /// Writes every change since the last successful commit in one transaction.
  /// On failure the changes are kept for the next call and the error is logged
  /// (once per run of failures with the same cause).
  void Commit() override;

  const std::filesystem::path& File() const { return file_; }
  /// Number of keys written or deleted since the last successful commit.
  size_t PendingChanges() const { return dirty_.size(); }

 private:
  using Value = StoredValue;
  struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

  explicit SqliteStore(std::filesystem::path file) : file_(std::move(file)) {}
  /// Opens, checks and loads file_. On failure returns false with `error` set
  /// and `busy` telling whether another process merely holds the file locked.
  bool Load(std::string& error, bool& busy);
  bool Prepare(const char* sql, Statement& out, std::string& error);
  bool WriteKey(const std::string& key, std::string& error);
  void Close();

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  Statement begin_, commit_, rollback_, upsert_, erase_;
  StoredValues values_;
  std::set<std::string> dirty_;
  int failed_commits_ = 0;
  std::string last_error_;
};

}  // namespace eng
