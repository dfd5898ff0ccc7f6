#include "engine/storage/SqliteStore.h"

#include <sqlite3.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/StoreFiles.h"

namespace eng {
namespace fs = std::filesystem;
namespace table = settings_table;
using store_files::FileId;
using store_files::Identity;
using store_files::ImmutableUri;
using store_files::MoveAside;
using store_files::WithSuffix;

namespace {

std::string ErrorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

/// Steps a statement to completion, keeping the error text, then resets it.
bool Run(sqlite3* db, sqlite3_stmt* statement, std::string& error) {
  int rc = sqlite3_step(statement);
  while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
  bool ok = rc == SQLITE_DONE;
  if (!ok) error = ErrorText(db);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return ok;
}

bool SameValue(const StoredValue& a, const StoredValue& b) {
  if (a.index() != b.index()) return false;
  if (const int* i = std::get_if<int>(&a)) return *i == std::get<int>(b);
  if (const std::string* t = std::get_if<std::string>(&a)) return *t == std::get<std::string>(b);
  // Bit for bit, so a stored NaN or -0 counts as the same value again.
  const float fa = std::get<float>(a), fb = std::get<float>(b);
  return std::memcmp(&fa, &fb, sizeof fa) == 0;
}

std::unique_ptr<KeyValueStore> Unsaved() {
  Log::Error("settings will not be saved this run");
  return std::make_unique<MemoryStore>();
}

}  // namespace

void SqliteStore::StatementDeleter::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

std::unique_ptr<KeyValueStore> SqliteStore::Open(const fs::path& folder, std::chrono::milliseconds lock_wait) {
  std::error_code ec;
  if (!folder.empty()) fs::create_directories(folder, ec);
  if (ec) {
    Log::Error("cannot create the data folder " + folder.string() + ": " + ec.message());
    return Unsaved();
  }
  const fs::path file = folder / kFileName;
  const int budget = static_cast<int>(std::max<long long>(0, lock_wait.count()));
  // Two launches may find the same bad file; the second must not set aside
  // the new store the first has just made in its place.
  for (int tries = 0;; ++tries) {
    bool replaced = false;
    auto store = OpenFile(file, budget, tries < 2 ? &replaced : nullptr);
    if (!replaced) return store;
    Log::Info("another launch replaced the unusable settings store " + file.string() + "; opening the new one");
  }
}

std::unique_ptr<KeyValueStore> SqliteStore::OpenFile(const fs::path& file, int budget, bool* replaced) {
  std::error_code ec;
  const std::string name = file.string();
  bool existed = fs::exists(fs::symlink_status(file, ec));

  std::unique_ptr<SqliteStore> store(new SqliteStore(file));
  store->wait_.budget_ms = budget;
  std::string error;
  Outcome outcome = store->Start(existed, error);
  const int waited = store->wait_.waited_ms;
  store->wait_ = {};  // from here on nothing waits but the final save
  const std::string waited_text = "waited " + std::to_string(waited) + " ms";

  if (outcome == Outcome::Ours && store->read_only_) {
    Log::Warning("the settings store " + name + " is read-only (" + error +
                 "): using the settings it holds; nothing will be saved this run");
    StoredValues values = std::move(store->values_);
    return std::make_unique<MemoryStore>(std::move(values));
  }
  if (outcome == Outcome::Ours) {
    if (waited > 0) Log::Info(waited_text + " for another process to release the settings store " + name);
    if (!existed) Log::Info("created the settings store " + name);
    return store;
  }
  const bool read_only = store->read_only_;
  const FileId seen = store->seen_;
  store.reset();
  if (outcome == Outcome::Busy) {
    Log::Error("the settings store " + name + " is locked by another process (" + waited_text +
               "): running with default settings; nothing will be saved this run");
    return std::make_unique<MemoryStore>();
  }
  if (outcome == Outcome::Failed || read_only) {
    Log::Error((existed ? "cannot use the settings store " : "cannot create the settings store ") + name + ": " +
               error + (existed ? "; the file is left as it is" : ""));
    return Unsaved();
  }

  if (replaced && Identity(file) != seen) {
    *replaced = true;
    return nullptr;
  }
  Log::Error("the settings store " + name + " is unusable: " + error);
  fs::path moved_to;
  if (!MoveAside(file, moved_to, error)) {
    Log::Error("cannot move the unusable settings store aside: " + error);
    return Unsaved();
  }
  Log::Warning("moved the unusable settings store to " + moved_to.string() + "; starting with default settings");

  store.reset(new SqliteStore(file));
  store->wait_.budget_ms = budget;
  outcome = store->Start(false, error);
  store->wait_ = {};
  if (outcome != Outcome::Ours || store->read_only_) {
    store.reset();
    Log::Error("cannot create a new settings store " + name + ": " + error);
    return Unsaved();
  }
  return store;
}

int SqliteStore::WaitForLock(void* arg, int /*attempts*/) {
  auto* wait = static_cast<LockWait*>(arg);
  if (wait->waited_ms >= wait->budget_ms) return 0;
  int step = std::min(5, wait->budget_ms - wait->waited_ms);
  // Through SQLite's own sleep, which goes through the file system layer in use.
  sqlite3_sleep(step);
  wait->waited_ms += step;
  return 1;
}

int SqliteStore::Connect(int flags, const std::string& name) {
  Close();
  int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) return rc;
  sqlite3_busy_handler(db_, &SqliteStore::WaitForLock, &wait_);
  // Until the file proves good, keep SQLite from deleting its log on close:
  // a bad file is moved aside together with its log, for inspection.
  int persist_log = 1;
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist_log);
  return SQLITE_OK;
}

SqliteStore::Outcome SqliteStore::Start(bool existed, std::string& error) {
  // A new file can only be made read-write. An existing one that cannot be
  // used that way (write-protected file or folder) is read without writing:
  // with no log beside it (so no one has it open for writing) as an immutable
  // file, which leaves no side files behind for its owner to trip over later;
  // otherwise through a read-only connection, which reads the log too.
  struct Attempt {
    int flags;
    std::string name;
    bool read_only;
  };
  std::vector<Attempt> attempts;
  fs::path folder = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
  bool folder_writable = access(folder.c_str(), W_OK) == 0;
  if (!existed || folder_writable)
    attempts.push_back({SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, file_.string(), false});
  if (existed) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(WithSuffix(file_, "-wal"), ec)))
      attempts.push_back({SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, ImmutableUri(file_), true});
    attempts.push_back({SQLITE_OPEN_READONLY, file_.string(), true});
  }

  Outcome outcome = Outcome::Failed;
  std::string write_error = "its folder is write-protected";  // why it is read without writing
  for (const Attempt& attempt : attempts) {
    seen_ = Identity(file_);
    int rc = Connect(attempt.flags, attempt.name);
    read_only_ = attempt.read_only;
    if (rc != SQLITE_OK) {
      error = "cannot open: " + ErrorText(db_);
      outcome = table::Classify(rc);
    } else if (!read_only_ && sqlite3_db_readonly(db_, "main") == 1) {
      // SQLite quietly opens a write-protected file read-only; every commit would fail.
      error = "the file is write-protected";
      outcome = Outcome::Failed;
    } else {
      // The checks and the read share one transaction; a fresh file is read
      // again under the write lock, since another launch may be making the
      // table this very moment.
      outcome = ReadIn("BEGIN", false, error);
      if (outcome == Outcome::Fresh) outcome = read_only_ ? Outcome::Ours : ReadIn("BEGIN IMMEDIATE", true, error);
      // A header SQLite may read but not write (a write version it does not
      // know) shows only once the file is read; every save would fail.
      if (outcome == Outcome::Ours && !read_only_ && sqlite3_db_readonly(db_, "main") == 1) {
        error = "its header does not let SQLite write it (damaged or an unknown file format)";
        outcome = Outcome::NotOurs;
      }
    }
    if (outcome != Outcome::Failed) break;
    if (!read_only_) write_error = error;
  }
  if (outcome != Outcome::Ours) return outcome;
  if (read_only_) {
    error = write_error;
    return outcome;
  }
  if (!PrepareWrites(error)) return Outcome::Failed;
  int persist_log = 0;
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist_log);
  return Outcome::Ours;
}

SqliteStore::Outcome SqliteStore::ReadIn(const char* begin, bool create, std::string& error) {
  int rc = sqlite3_exec(db_, begin, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    error = ErrorText(db_);
    return table::Classify(rc);
  }
  table::ReadResult read = table::Read(db_);
  Outcome outcome = read.outcome;
  error = read.error;
  if (outcome == Outcome::Fresh && create) {
    rc = sqlite3_exec(db_, table::kCreate, nullptr, nullptr, nullptr);
    outcome = rc == SQLITE_OK ? Outcome::Ours : table::Classify(rc);
    if (rc != SQLITE_OK) error = "cannot create the table: " + ErrorText(db_);
  }
  if (outcome == Outcome::Ours || outcome == Outcome::Fresh) {
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      error = ErrorText(db_);
      outcome = table::Classify(rc);
    }
  }
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  if (outcome != Outcome::Ours) return outcome;
  values_ = std::move(read.values);
  if (read.skipped > 0)
    Log::Warning("the settings store " + file_.string() + " has " + std::to_string(read.skipped) +
                 " unreadable entries; they are ignored");
  return outcome;
}

bool SqliteStore::PrepareWrites(std::string& error) {
  // Some file systems cannot share the log's index; the default journal is
  // still safe, only slower, so this is no reason to give up the file. Busy
  // means another launch is switching it at this moment.
  std::string journal;
  int rc = sqlite3_exec(
      db_, "PRAGMA journal_mode = WAL",
      [](void* out, int columns, char** values, char**) {
        if (columns > 0 && values[0]) *static_cast<std::string*>(out) = values[0];
        return 0;
      },
      &journal, nullptr);
  if (rc != SQLITE_OK) journal = ErrorText(db_);
  if (strcasecmp(journal.c_str(), "wal") != 0 && table::Classify(rc) != Outcome::Busy)
    Log::Warning("the settings store " + file_.string() + " cannot use write-ahead logging (" + journal + ")");
  if (sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = ErrorText(db_);
    return false;
  }
  return Prepare("BEGIN IMMEDIATE", begin_, error) && Prepare("COMMIT", commit_, error) &&
         Prepare("ROLLBACK", rollback_, error) && Prepare(table::kUpsert, upsert_, error) &&
         Prepare(table::kUpsertMax, upsert_max_, error) && Prepare(table::kErase, erase_, error);
}

SqliteStore::~SqliteStore() {
  if (db_ && !pending_.empty()) {
    // The last chance to save: worth a short wait for another process's lock.
    wait_ = {static_cast<int>(kCloseWait.count()), 0};
    std::string error;
    size_t count = pending_.size();
    if (!WritePending(error))
      Log::Error("could not save " + std::to_string(count) + " changed settings to " + file_.string() +
                 " before closing: " + error);
  }
  Close();
}

void SqliteStore::Close() {
  begin_.reset();
  commit_.reset();
  rollback_.reset();
  upsert_.reset();
  upsert_max_.reset();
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

int SqliteStore::GetInt(const std::string& key, int fallback) const { return StoredOr(values_, key, fallback); }

float SqliteStore::GetFloat(const std::string& key, float fallback) const { return StoredOr(values_, key, fallback); }

std::string SqliteStore::GetText(const std::string& key, const std::string& fallback) const {
  return StoredOr(values_, key, fallback);
}

void SqliteStore::Remember(const std::string& key, StoredValue value, Write how) {
  auto it = values_.find(key);
  bool pending = pending_.count(key) != 0;
  // Rewriting a value this process did not change could undo another process's save.
  if (it != values_.end() && SameValue(it->second, value) && !pending) return;
  values_[key] = value;
  pending_[key] = how;
}

void SqliteStore::SetInt(const std::string& key, int value) { Remember(key, value, Write::Value); }

void SqliteStore::SetFloat(const std::string& key, float value) { Remember(key, value, Write::Value); }

void SqliteStore::SetText(const std::string& key, const std::string& value) { Remember(key, value, Write::Value); }

void SqliteStore::SetMaxInt(const std::string& key, int value) { Remember(key, value, Write::Max); }

void SqliteStore::DeleteKey(const std::string& key) {
  // Marked even when unknown here: the file may hold an unreadable row of that key.
  values_.erase(key);
  pending_[key] = Write::Value;
}

bool SqliteStore::WriteKey(const std::string& key, Write how, std::string& error) {
  auto it = values_.find(key);
  sqlite3_stmt* statement = nullptr;
  if (it == values_.end()) {
    statement = erase_.get();
    sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
  } else if (how == Write::Max && std::holds_alternative<int>(it->second)) {
    statement = upsert_max_.get();
    sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int64(statement, 2, std::get<int>(it->second));
  } else {
    statement = upsert_.get();
    table::BindEntry(statement, key, it->second);
  }
  return Run(db_, statement, error);
}

bool SqliteStore::WritePending(std::string& error) {
  bool ok = Run(db_, begin_.get(), error);
  for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) ok = WriteKey(it->first, it->second, error);
  if (ok) ok = Run(db_, commit_.get(), error);
  if (!ok && !sqlite3_get_autocommit(db_)) {
    std::string ignored;
    Run(db_, rollback_.get(), ignored);
  }
  if (ok) pending_.clear();
  return ok;
}

void SqliteStore::Commit() {
  if (pending_.empty() || !db_) return;
  std::string error;
  if (!WritePending(error)) {
    // Commit runs every frame: a lasting failure is reported once, not per frame.
    if (failed_commits_++ == 0 || error != last_error_)
      Log::Error("cannot save settings to " + file_.string() + ": " + error + "; will retry");
    last_error_ = error;
    return;
  }
  ++saves_;
  if (failed_commits_ > 0)
    Log::Info("saved settings to " + file_.string() + " after " + std::to_string(failed_commits_) +
              " failed attempts");
  failed_commits_ = 0;
  last_error_.clear();
}

}  // namespace eng
