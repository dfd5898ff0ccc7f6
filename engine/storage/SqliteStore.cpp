#include "engine/storage/SqliteStore.h"

#include <sqlite3.h>

#include <array>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <strings.h>
#include <system_error>

#include "engine/core/Log.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

// Bumped whenever the table layout changes; a file with another version is not ours.
constexpr int kSchemaVersion = 1;
// How long an operation waits for another connection's lock before failing.
constexpr int kBusyTimeoutMs = 500;
// The `kind` column: which of ivalue / fvalue holds the entry.
constexpr sqlite3_int64 kKindInt = 0;
constexpr sqlite3_int64 kKindFloat = 1;

constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
    " ivalue INTEGER, fvalue REAL);"
    "PRAGMA user_version = 1;"
    "COMMIT;";

bool IsBusy(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string ErrorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

std::string ColumnText(sqlite3_stmt* statement, int column) {
  // Text first, then its length: the order SQLite documents as safe.
  const unsigned char* text = sqlite3_column_text(statement, column);
  int bytes = sqlite3_column_bytes(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)) : std::string();
}

/// Steps a statement to completion, keeping the error text, then resets it.
bool Run(sqlite3* db, sqlite3_stmt* statement, std::string& error, bool* busy = nullptr) {
  int rc = sqlite3_step(statement);
  while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
  bool ok = rc == SQLITE_DONE;
  if (!ok) {
    error = ErrorText(db);
    if (busy) *busy = IsBusy(rc);
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return ok;
}

std::string UnixSeconds() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

fs::path WithSuffix(const fs::path& file, const char* suffix) {
  fs::path result = file;
  result += suffix;
  return result;
}

/// Renames `file` and its log files to `<file>.corrupt-<unix seconds>[-n]`.
/// A log file that cannot be moved is deleted, since SQLite would otherwise
/// replay it onto the fresh database.
bool MoveAside(const fs::path& file, fs::path& moved_to, std::string& error) {
  std::error_code ec;
  fs::path base = WithSuffix(file, ".corrupt-");
  base += UnixSeconds();
  moved_to = base;
  for (int n = 2; fs::exists(moved_to, ec) || fs::exists(WithSuffix(moved_to, "-wal"), ec); ++n) {
    moved_to = base;
    moved_to += "-" + std::to_string(n);
  }
  if (fs::exists(fs::symlink_status(file, ec))) {
    fs::rename(file, moved_to, ec);
    if (ec) {
      error = "cannot rename " + file.string() + ": " + ec.message();
      return false;
    }
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path side = WithSuffix(file, suffix);
    if (!fs::exists(fs::symlink_status(side, ec))) continue;
    fs::rename(side, WithSuffix(moved_to, suffix), ec);
    if (ec) fs::remove(side, ec);
    if (ec) {
      error = "cannot move or delete " + side.string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}

std::unique_ptr<KeyValueStore> Unsaved() {
  Log::Error("settings will not be saved this run");
  return std::make_unique<MemoryStore>();
}

}  // namespace

void SqliteStore::StatementDeleter::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

std::unique_ptr<KeyValueStore> SqliteStore::Open(const fs::path& folder) {
  std::error_code ec;
  if (!folder.empty()) fs::create_directories(folder, ec);
  if (ec) {
    Log::Error("cannot create the data folder " + folder.string() + ": " + ec.message());
    return Unsaved();
  }
  fs::path file = folder / kFileName;
  bool existed = fs::exists(fs::symlink_status(file, ec));

  std::unique_ptr<SqliteStore> store(new SqliteStore(file));
  std::string error;
  bool busy = false;
  if (store->Load(error, busy)) {
    if (!existed) Log::Info("created the settings store " + file.string());
    return store;
  }
  store->Close();
  if (busy) {
    Log::Error("the settings store " + file.string() + " is locked by another process: " + error);
    return Unsaved();
  }

  Log::Error("the settings store " + file.string() + " is unusable: " + error);
  fs::path moved_to;
  if (!MoveAside(file, moved_to, error)) {
    Log::Error("cannot move the unusable settings store aside: " + error);
    return Unsaved();
  }
  Log::Warning("moved the unusable settings store to " + moved_to.string() + "; starting with default settings");

  store.reset(new SqliteStore(file));
  if (!store->Load(error, busy)) {
    store->Close();
    Log::Error("cannot create a new settings store " + file.string() + ": " + error);
    return Unsaved();
  }
  return store;
}

SqliteStore::~SqliteStore() {
  Commit();
  Close();
}

void SqliteStore::Close() {
  begin_.reset();
  commit_.reset();
  rollback_.reset();
  upsert_.reset();
  erase_.reset();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool SqliteStore::Prepare(const char* sql, Statement& out, std::string& error) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
  out.reset(statement);
  if (rc != SQLITE_OK) {
    error = ErrorText(db_);
    return false;
  }
  return true;
}

bool SqliteStore::Load(std::string& error, bool& busy) {
  busy = false;
  if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    error = "cannot open: " + ErrorText(db_);
    return false;
  }
  // SQLite quietly opens a write-protected file read-only; every commit would fail.
  if (sqlite3_db_readonly(db_, "main") == 1) {
    error = "the file is read-only";
    return false;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // Until the file proves good, keep SQLite from deleting its log on close:
  // a bad file is moved aside together with its log, for inspection.
  int persist_log = 1;
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist_log);

  // The first read of the file: a file that is not a database fails here.
  Statement check;
  if (!Prepare("PRAGMA integrity_check(1)", check, error)) return false;
  int rc = sqlite3_step(check.get());
  if (rc != SQLITE_ROW) {
    busy = IsBusy(rc);
    error = ErrorText(db_);
    return false;
  }
  std::string verdict = ColumnText(check.get(), 0);
  if (verdict != "ok") {
    error = "integrity check failed: " + verdict;
    return false;
  }
  check.reset();

  // The schema, checked before anything is written: an empty file gets ours,
  // anything else must be exactly ours.
  Statement version;
  if (!Prepare("PRAGMA user_version", version, error)) return false;
  if (sqlite3_step(version.get()) != SQLITE_ROW) {
    error = ErrorText(db_);
    return false;
  }
  sqlite3_int64 user_version = sqlite3_column_int64(version.get(), 0);
  version.reset();
  Statement objects;
  if (!Prepare("SELECT tbl_name FROM sqlite_master", objects, error)) return false;
  int ours = 0, foreign = 0;
  while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW)
    (ColumnText(objects.get(), 0) == "settings" ? ours : foreign)++;
  if (rc != SQLITE_DONE) {
    error = ErrorText(db_);
    return false;
  }
  objects.reset();
  bool fresh = user_version == 0 && ours == 0 && foreign == 0;
  if (!fresh) {
    if (user_version != kSchemaVersion || ours == 0 || foreign != 0) {
      error = "not a settings database (schema version " + std::to_string(user_version) + ", " +
              std::to_string(foreign) + " unknown tables)";
      return false;
    }
    struct Column {
      const char* name;
      const char* type;
      int primary;
    };
    static constexpr std::array<Column, 4> kColumns{
        {{"key", "TEXT", 1}, {"kind", "INTEGER", 0}, {"ivalue", "INTEGER", 0}, {"fvalue", "REAL", 0}}};
    Statement info;
    if (!Prepare("PRAGMA table_info(settings)", info, error)) return false;
    size_t count = 0;
    bool matches = true;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
      if (count < kColumns.size()) {
        const Column& want = kColumns[count];
        matches = matches && ColumnText(info.get(), 1) == want.name &&
                  strcasecmp(ColumnText(info.get(), 2).c_str(), want.type) == 0 &&
                  sqlite3_column_int(info.get(), 5) == want.primary;
      }
      ++count;
    }
    if (rc != SQLITE_DONE) {
      error = ErrorText(db_);
      return false;
    }
    if (!matches || count != kColumns.size()) {
      error = "the settings table has unexpected columns";
      return false;
    }
  }

  // Some file systems cannot share the log's index; the default journal is
  // still safe, only slower, so this is no reason to give up the file.
  Statement mode;
  if (!Prepare("PRAGMA journal_mode = WAL", mode, error)) return false;
  rc = sqlite3_step(mode.get());
  std::string journal = rc == SQLITE_ROW ? ColumnText(mode.get(), 0) : ErrorText(db_);
  mode.reset();
  if (strcasecmp(journal.c_str(), "wal") != 0)
    Log::Warning("the settings store " + file_.string() + " cannot use write-ahead logging (" + journal + ")");
  if (sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = ErrorText(db_);
    return false;
  }

  if (fresh && sqlite3_exec(db_, kCreateSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = "cannot create the table: " + ErrorText(db_);
    busy = IsBusy(sqlite3_errcode(db_));
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }

  if (!Prepare("BEGIN IMMEDIATE", begin_, error) || !Prepare("COMMIT", commit_, error) ||
      !Prepare("ROLLBACK", rollback_, error) ||
      !Prepare("INSERT OR REPLACE INTO settings (key, kind, ivalue, fvalue) VALUES (?1, ?2, ?3, ?4)", upsert_,
               error) ||
      !Prepare("DELETE FROM settings WHERE key = ?1", erase_, error))
    return false;

  // Rows another program wrote badly are skipped; writing the key again replaces them.
  Statement select;
  if (!Prepare("SELECT key, kind, ivalue, fvalue FROM settings", select, error)) return false;
  int skipped = 0;
  sqlite3_stmt* row = select.get();
  while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT || sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
      ++skipped;
      continue;
    }
    std::string key = ColumnText(row, 0);
    sqlite3_int64 kind = sqlite3_column_int64(row, 1);
    if (kind == kKindInt && sqlite3_column_type(row, 2) == SQLITE_INTEGER) {
      sqlite3_int64 i = sqlite3_column_int64(row, 2);
      if (i >= INT_MIN && i <= INT_MAX) {
        values_[key] = static_cast<int>(i);
        continue;
      }
    } else if (kind == kKindFloat) {
      // SQLite cannot hold NaN and stores it as NULL.
      int type = sqlite3_column_type(row, 3);
      if (type == SQLITE_NULL) {
        values_[key] = std::numeric_limits<float>::quiet_NaN();
        continue;
      }
      double d = sqlite3_column_double(row, 3);
      if ((type == SQLITE_FLOAT || type == SQLITE_INTEGER) && !(std::isfinite(d) && std::fabs(d) > FLT_MAX)) {
        values_[key] = static_cast<float>(d);
        continue;
      }
    }
    ++skipped;
  }
  if (rc != SQLITE_DONE) {
    busy = IsBusy(rc);
    error = ErrorText(db_);
    return false;
  }
  if (skipped > 0)
    Log::Warning("the settings store " + file_.string() + " has " + std::to_string(skipped) +
                 " unreadable entries; they are ignored");
  persist_log = 0;
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist_log);
  return true;
}

int SqliteStore::GetInt(const std::string& key, int fallback) const { return StoredOr(values_, key, fallback); }

float SqliteStore::GetFloat(const std::string& key, float fallback) const { return StoredOr(values_, key, fallback); }

void SqliteStore::SetInt(const std::string& key, int value) {
  values_[key] = value;
  dirty_.insert(key);
}

void SqliteStore::SetFloat(const std::string& key, float value) {
  values_[key] = value;
  dirty_.insert(key);
}

void SqliteStore::DeleteKey(const std::string& key) {
  // Marked even when unknown here: the file may hold an unreadable row of that key.
  values_.erase(key);
  dirty_.insert(key);
}

bool SqliteStore::WriteKey(const std::string& key, std::string& error) {
  auto it = values_.find(key);
  sqlite3_stmt* statement = it == values_.end() ? erase_.get() : upsert_.get();
  sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (it != values_.end()) {
    if (auto* i = std::get_if<int>(&it->second)) {
      sqlite3_bind_int64(statement, 2, kKindInt);
      sqlite3_bind_int64(statement, 3, *i);
      sqlite3_bind_null(statement, 4);
    } else {
      float f = std::get<float>(it->second);
      sqlite3_bind_int64(statement, 2, kKindFloat);
      sqlite3_bind_null(statement, 3);
      if (std::isnan(f))
        sqlite3_bind_null(statement, 4);
      else
        sqlite3_bind_double(statement, 4, f);
    }
  }
  return Run(db_, statement, error);
}

void SqliteStore::Commit() {
  if (dirty_.empty() || !db_) return;
  std::string error;
  bool ok = Run(db_, begin_.get(), error);
  if (ok) {
    for (const std::string& key : dirty_) {
      ok = WriteKey(key, error);
      if (!ok) break;
    }
    if (ok) ok = Run(db_, commit_.get(), error);
    if (!ok && !sqlite3_get_autocommit(db_)) {
      std::string ignored;
      Run(db_, rollback_.get(), ignored);
    }
  }
  if (!ok) {
    // Commit runs every frame: a lasting failure is reported once, not per frame.
    if (failed_commits_++ == 0 || error != last_error_)
      Log::Error("cannot save settings to " + file_.string() + ": " + error + "; will retry");
    last_error_ = error;
    return;
  }
  if (failed_commits_ > 0)
    Log::Info("saved settings to " + file_.string() + " after " + std::to_string(failed_commits_) +
              " failed attempts");
  failed_commits_ = 0;
  last_error_.clear();
  dirty_.clear();
}

}  // namespace eng
