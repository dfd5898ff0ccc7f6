#include "SqliteServicesStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace server {
namespace {

// Marks the file as a services database ("HoSv"), so the server never takes
// another program's SQLite file for its own.
constexpr int64_t kApplicationId = 0x486f5376;
// Bumped whenever the table layout changes; a file of an older version is
// brought up to date, one of another is not ours.
constexpr int kSchemaVersion = 2;
// Batch ids are remembered this long (as in the Redis store), then forgotten.
constexpr const char* kForgetOldBatches =
    "DELETE FROM event_batches WHERE received < CAST(strftime('%s', 'now') AS INTEGER) - 604800";
constexpr int kForgetEverySeconds = 3600;
// How long a statement waits for another connection's lock (a backup tool, say).
constexpr int kBusyTimeoutMs = 2000;
// Once the write-ahead log holds this many pages (8 MB of 4 KB pages) the
// connection that committed copies it into the database and empties it.
constexpr int kTrimLogPages = 2048;
// The log file is cut back to this size whenever it starts over.
constexpr const char* kLogSizeLimit = "PRAGMA journal_size_limit = 67108864";
// Rows deleted in one transaction by the retention, so no writer waits long.
constexpr int kRemoveAtOnce = 5000;

// Version 1 files had no ages: what they hold counts from the update.
constexpr const char* kFromVersion1 =
    "BEGIN IMMEDIATE;"
    "ALTER TABLE players ADD COLUMN signed_up INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE events ADD COLUMN received INTEGER NOT NULL DEFAULT 0;"
    "UPDATE players SET signed_up = CAST(strftime('%s', 'now') AS INTEGER);"
    "UPDATE events SET received = CAST(strftime('%s', 'now') AS INTEGER);"
    "PRAGMA user_version = 2;"
    "COMMIT;";

constexpr const char* kSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS players (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL,"
    " token_hash TEXT NOT NULL, signed_up INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS scores (board TEXT NOT NULL, player TEXT NOT NULL REFERENCES players(id),"
    " score INTEGER NOT NULL, date TEXT NOT NULL, PRIMARY KEY (board, player));"
    "CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (board, score DESC, player);"
    "CREATE INDEX IF NOT EXISTS scores_by_player ON scores (player);"
    "CREATE TABLE IF NOT EXISTS events (player TEXT NOT NULL, session TEXT NOT NULL, event TEXT NOT NULL,"
    " value REAL, time TEXT NOT NULL, received INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS events_by_age ON events (received);"
    "CREATE INDEX IF NOT EXISTS players_by_age ON players (signed_up);"
    "CREATE TABLE IF NOT EXISTS event_batches (player TEXT NOT NULL, batch TEXT NOT NULL,"
    " received INTEGER NOT NULL DEFAULT (strftime('%s', 'now')), PRIMARY KEY (player, batch));"
    "PRAGMA application_id = 1215255414;"  // kApplicationId
    "PRAGMA user_version = 2;"
    "COMMIT;";

}  // namespace

void SqliteServicesStore::StatementDeleter::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
// sqlite3_close refuses to close while statements are unfinalised, so they must be destroyed
// first.
void SqliteServicesStore::ConnectionCloser::operator()(sqlite3* db) const { sqlite3_close(db); }

// One use of a prepared statement: binds parameters in order, steps through
// rows, and leaves the statement reset and unbound whatever happens.
class SqliteServicesStore::Use {
 public:
  // The statement is shared, so once other threads exist the caller must hold mutex_ for the whole
  // life of a Use.
  Use(SqliteServicesStore& store, const Statement& statement) : store_(store), statement_(statement.get()) {}
  // A SELECT left after its first row would keep its read transaction open; the reset ends it.
  ~Use() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  Use& Bind(const std::string& text) {
    // SQLite numbers parameters from 1, hence the increment first. SQLITE_TRANSIENT makes it copy
    // the text, so the string need not outlive the call.
    Check(sqlite3_bind_text(statement_, ++bound_, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Use& Bind(int64_t number) {
    Check(sqlite3_bind_int64(statement_, ++bound_, number));
    return *this;
  }
  Use& Bind(std::optional<double> number) {
    Check(number ? sqlite3_bind_double(statement_, ++bound_, *number) : sqlite3_bind_null(statement_, ++bound_));
    return *this;
  }
  /// Steps once: true with a row to read, false when done.
  bool Row() {
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    // Fail builds its message before unwinding reaches the destructor's reset.
    if (rc != SQLITE_DONE) store_.Fail("statement");
    return false;
  }
  /// Steps to the end.
  void Run() {
    while (Row()) {
    }
  }
  /// Rows the last step changed.
  int64_t Changes() const { return sqlite3_changes(store_.db_.get()); }
  // Columns count from 0, unlike the parameters.
  int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string Text(int column) const {
    // Text first, then its length: the order SQLite documents as safe.
    const unsigned char* text = sqlite3_column_text(statement_, column);
    int bytes = sqlite3_column_bytes(statement_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)) : std::string();
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) store_.Fail("bind");
  }
  SqliteServicesStore& store_;
  sqlite3_stmt* statement_;
  int bound_ = 0;
};

SqliteServicesStore::SqliteServicesStore(const std::string& file, StoreLimits limits) : limits_(limits) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  db_.reset(db);  // closed by the member even when opening failed
  if (rc != SQLITE_OK) Fail("open");
  sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
  // Write-ahead logging lets readers of a backup run beside the server; NORMAL
  // syncing keeps every committed report through a crash of the server and
  // costs no disk flush per report (a power cut may lose the last moments).
  Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;");
  Statement application = Prepare("PRAGMA application_id");
  Statement version = Prepare("PRAGMA user_version");
  Statement tables = Prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
  int64_t id = 0, found = 0, tableCount = 0;
  {
    Use a(*this, application), v(*this, version), t(*this, tables);
    if (a.Row()) id = a.Int(0);
    if (v.Row()) found = v.Int(0);
    if (t.Row()) tableCount = t.Int(0);
  }
  bool fresh = id == 0 && found == 0 && tableCount == 0;
  if (!fresh && (id != kApplicationId || found < 1 || found > kSchemaVersion))
    throw StoreError(file + " is not a services database of this version (application_id " + std::to_string(id) +
                     ", user_version " + std::to_string(found) + ")");
  if (!fresh && found == 1) Exec(kFromVersion1);
  Exec(kSchema);

  addPlayer_ = Prepare(
      "INSERT INTO players (id, name, token_hash, signed_up) VALUES (?, ?, ?, CAST(strftime('%s', 'now') AS INTEGER))");
  findPlayer_ = Prepare("SELECT name, token_hash FROM players WHERE id = ?");
  renamePlayer_ = Prepare("UPDATE players SET name = ? WHERE id = ?");
  raiseScore_ = Prepare(
      "INSERT INTO scores (board, player, score, date) VALUES (?, ?, ?, ?)"
      " ON CONFLICT (board, player) DO UPDATE SET score = excluded.score, date = excluded.date"
      " WHERE excluded.score > scores.score");
  bestOf_ = Prepare("SELECT score FROM scores WHERE board = ? AND player = ?");
  higherThan_ = Prepare("SELECT COUNT(*) FROM scores WHERE board = ? AND score > ?");
  top_ = Prepare(
      "SELECT s.player, p.name, s.score, s.date FROM scores s JOIN players p ON p.id = s.player"
      " WHERE s.board = ? ORDER BY s.score DESC, s.player ASC LIMIT ?");
  addBatch_ = Prepare("INSERT OR IGNORE INTO event_batches (player, batch) VALUES (?, ?)");
  addEvent_ = Prepare(
      "INSERT INTO events (player, session, event, value, time, received)"
      " VALUES (?, ?, ?, ?, ?, CAST(strftime('%s', 'now') AS INTEGER))");
  begin_ = Prepare("BEGIN IMMEDIATE");
  commit_ = Prepare("COMMIT");
  rollback_ = Prepare("ROLLBACK");
  counts_ = Prepare(
      "SELECT (SELECT COUNT(*) FROM players), (SELECT COUNT(*) FROM scores), (SELECT COUNT(*) FROM events)");

  writerThread_ = std::thread([this] { WriteReportsLoop(); });
  if (file == ":memory:") return;  // no log to copy
  Exec("PRAGMA wal_autocheckpoint = 0");
  Exec(kLogSizeLimit);
  sqlite3_wal_hook(db_.get(), &SqliteServicesStore::Committed, this);
  sqlite3* copier = nullptr;
  int copierRc = sqlite3_open_v2(file.c_str(), &copier, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  copier_.reset(copier);
  if (copierRc != SQLITE_OK) throw StoreError("sqlite: cannot open a second connection to " + file);
  sqlite3_busy_timeout(copier, kBusyTimeoutMs);
  if (sqlite3_exec(copier, kLogSizeLimit, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw StoreError("sqlite: cannot limit the log of " + file);
  copierThread_ = std::thread([this] { CopyLogLoop(); });
}

SqliteServicesStore::~SqliteServicesStore() {
  quitting_ = true;  // ends a retention run between batches
  {
    std::scoped_lock lock(copierMutex_, reportsMutex_);
    stopping_ = true;
  }
  copierWake_.notify_all();
  reportsWake_.notify_all();
  if (copierThread_.joinable()) copierThread_.join();
  if (writerThread_.joinable()) writerThread_.join();
}

void SqliteServicesStore::CopyLogLoop() {
  std::unique_lock lock(copierMutex_);
  for (int tick = 0; !copierWake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_; }); ++tick) {
    if (tick % kForgetEverySeconds == 0) {
      sqlite3_stmt* forget = nullptr;
      if (sqlite3_prepare_v2(copier_.get(), kForgetOldBatches, -1, &forget, nullptr) == SQLITE_OK)
        sqlite3_step(forget);  // busy: next hour
      sqlite3_finalize(forget);
      try {
        RemoveExpiredOn(copier_.get());
      } catch (const StoreError& e) {
        std::fprintf(stderr, "holdout-server: %s (tried again in an hour)\n", e.what());
      }
    }
    // Passive: copies what it can without blocking a writer; the rest next time.
    int rc = sqlite3_wal_checkpoint_v2(copier_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
      std::fprintf(stderr, "holdout-server: sqlite checkpoint: %s\n", sqlite3_errmsg(copier_.get()));
  }
}

int SqliteServicesStore::Committed(void* self, sqlite3* db, const char*, int logPages) {
  // Called on the committing connection once its write lock is released. A
  // passive copy cannot keep up with continuous writes (the log only starts
  // over when nothing is left to copy at the start of a write), so past a size
  // the committer copies all and empties the log, skipping the turn (not
  // waiting) when a reader or the copier holds it up.
  auto* store = static_cast<SqliteServicesStore*>(self);
  if (logPages < kTrimLogPages || std::chrono::steady_clock::now() < store->nextTrim_) return SQLITE_OK;
  sqlite3_busy_timeout(db, 0);
  int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (rc != SQLITE_OK) store->nextTrim_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY)
    std::fprintf(stderr, "holdout-server: sqlite checkpoint: %s\n", sqlite3_errmsg(db));
  return SQLITE_OK;  // the commit itself succeeded either way
}

void SqliteServicesStore::RemoveExpiredOn(sqlite3* db) {
  // Each statement deletes one batch of rows older than the window.
  const char* batches[] = {
      "DELETE FROM events WHERE rowid IN (SELECT rowid FROM events"
      " WHERE received < CAST(strftime('%s', 'now') AS INTEGER) - ?1 LIMIT ?2)",
      "DELETE FROM players WHERE rowid IN (SELECT rowid FROM players p"
      " WHERE signed_up < CAST(strftime('%s', 'now') AS INTEGER) - ?1"
      " AND NOT EXISTS (SELECT 1 FROM scores s WHERE s.player = p.id) LIMIT ?2)",
  };
  const int64_t window = static_cast<int64_t>(std::max(1, limits_.retentionDays)) * 86400;
  bool playersGone = false;
  for (const char* sql : batches) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
      throw StoreError(std::string("sqlite retention: ") + sqlite3_errmsg(db));
    Statement statement(raw);
    sqlite3_bind_int64(raw, 1, window);
    sqlite3_bind_int(raw, 2, kRemoveAtOnce);
    for (int removed = kRemoveAtOnce; removed == kRemoveAtOnce && !quitting_;) {
      int rc = sqlite3_step(raw);
      removed = sqlite3_changes(db);
      sqlite3_reset(raw);
      if (rc != SQLITE_DONE) throw StoreError(std::string("sqlite retention: ") + sqlite3_errmsg(db));
      if (sql == batches[1] && removed > 0) playersGone = true;
    }
  }
  // A removed player's token must stop opening anything at once.
  if (playersGone) known_.Clear();
}

void SqliteServicesStore::Fail(const char* what) {
  throw StoreError(std::string("sqlite ") + what + ": " + (db_ ? sqlite3_errmsg(db_.get()) : "out of memory"));
}

// Steps the statement directly because a Use could throw inside the callers' catch blocks and
// replace the first error. A failing ROLLBACK is ignored, as when SQLite has already rolled back
// by itself.
void SqliteServicesStore::RollBack() {
  sqlite3_step(rollback_.get());
  sqlite3_reset(rollback_.get());
}

void SqliteServicesStore::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw StoreError("sqlite: " + text);
  }
}

SqliteServicesStore::Statement SqliteServicesStore::Prepare(const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_.get(), sql, -1, &statement, nullptr) != SQLITE_OK) Fail("prepare");
  return Statement(statement);
}

void SqliteServicesStore::AddPlayer(const PlayerRecord& player) {
  {
    std::lock_guard lock(mutex_);
    Use(*this, addPlayer_).Bind(player.id).Bind(player.name).Bind(player.tokenHash).Run();
  }
  // Reached only when the insert succeeded, so a failed one leaves no token in memory.
  known_.Remember(player.id, player.tokenHash);
}

std::optional<PlayerRecord> SqliteServicesStore::FindPlayer(const std::string& id) {
  std::lock_guard lock(mutex_);
  Use find(*this, findPlayer_);
  if (!find.Bind(id).Row()) return std::nullopt;
  return PlayerRecord{id, find.Text(0), find.Text(1)};
}

std::optional<std::string> SqliteServicesStore::TokenHash(const std::string& id) {
  if (std::optional<std::string> hash = known_.Find(id)) return hash;
  // FindPlayer locks mutex_ itself, so it must not be held here. A missing id is not remembered,
  // and a player added later is still found.
  std::optional<PlayerRecord> found = FindPlayer(id);
  if (!found) return std::nullopt;
  known_.Remember(id, found->tokenHash);
  return found->tokenHash;
}

void SqliteServicesStore::RenamePlayer(const std::string& id, const std::string& name) {
  std::lock_guard lock(mutex_);
  Use(*this, renamePlayer_).Bind(name).Bind(id).Run();
}

bool SqliteServicesStore::DeletePlayer(const std::string& id) {
  // Events have no index by player: one full pass, which a rare request can afford.
  static constexpr const char* kDeletes[] = {
      "DELETE FROM scores WHERE player = ?",
      "DELETE FROM events WHERE player = ?",
      "DELETE FROM event_batches WHERE player = ?",
      "DELETE FROM players WHERE id = ?",
  };
  bool existed = false;
  {
    std::lock_guard lock(mutex_);
    Use(*this, begin_).Run();
    try {
      for (const char* sql : kDeletes) {
        Statement statement = Prepare(sql);
        Use remove(*this, statement);
        remove.Bind(id).Run();
        existed = remove.Changes() > 0 && sql == kDeletes[3];
      }
      Use(*this, commit_).Run();
    } catch (const StoreError&) {
      RollBack();
      throw;
    }
  }
  known_.Forget(id);
  return existed;
}

ScoreResult SqliteServicesStore::ReportScore(const std::string& board, const std::string& playerId, int64_t score,
                                             const std::string& date) {
  // The report holds references to the arguments and the queue holds a pointer to this local; both
  // stay valid because get() blocks until the writer answers.
  PendingReport report{board, playerId, score, date, {}};
  std::future<ScoreResult> result = report.result.get_future();
  {
    std::lock_guard lock(reportsMutex_);
    reports_.push_back(&report);
  }
  reportsWake_.notify_one();
  return result.get();  // rethrows the writer's StoreError
}

void SqliteServicesStore::WriteReportsLoop() {
  for (;;) {
    std::vector<PendingReport*> batch;
    {
      std::unique_lock lock(reportsMutex_);
      reportsWake_.wait(lock, [&] { return stopping_ || !reports_.empty(); });
      if (reports_.empty()) return;  // stopping, and nothing left to write
      // Takes everything waiting and leaves an empty queue, so new reports can gather while this
      // batch is written.
      batch.swap(reports_);
    }
    std::vector<ScoreResult> results;
    try {
      std::lock_guard lock(mutex_);
      Use(*this, begin_).Run();
      try {
        // Reports are ranked in queue order: on an empty board, 100 and then 200 from another
        // player both get rank 1. Results keep the batch's order for the answers below.
        for (PendingReport* r : batch) results.push_back(RaiseAndRank(*r));
        Use(*this, commit_).Run();
      } catch (const StoreError&) {
        // Only the inner try rolls back, since a failed BEGIN leaves nothing to undo.
        RollBack();
        throw;
      }
    } catch (const StoreError&) {
      // The rollback undid the whole batch, so every caller in it gets the error, whichever report
      // caused it.
      for (PendingReport* r : batch) r->result.set_exception(std::current_exception());
      continue;
    }
    // Answered only once the batch is committed.
    for (size_t i = 0; i < batch.size(); ++i) batch[i]->result.set_value(results[i]);
  }
}

// Needs mutex_ held and a transaction open. If the best is 120 and 90 is reported, best stays 120,
// and two players above it give rank 3.
ScoreResult SqliteServicesStore::RaiseAndRank(const PendingReport& r) {
  Use(*this, raiseScore_).Bind(r.board).Bind(r.playerId).Bind(r.score).Bind(r.date).Run();
  ScoreResult result;
  {
    Use best(*this, bestOf_);
    if (!best.Bind(r.board).Bind(r.playerId).Row()) throw StoreError("sqlite: reported score vanished");
    result.best = best.Int(0);
  }
  Use higher(*this, higherThan_);
  higher.Bind(r.board).Bind(result.best).Row();
  result.rank = higher.Int(0) + 1;
  return result;
}

std::vector<BoardEntry> SqliteServicesStore::Top(const std::string& board, int n) {
  std::lock_guard lock(mutex_);
  std::vector<BoardEntry> entries;
  Use top(*this, top_);
  top.Bind(board).Bind(static_cast<int64_t>(n));
  while (top.Row()) entries.push_back(BoardEntry{0, top.Text(0), top.Text(1), top.Int(2), top.Text(3)});
  // The query starts at the top of the board, as AssignRanks requires; the 0 ranks above are
  // placeholders.
  AssignRanks(entries);
  return entries;
}

std::optional<BoardEntry> SqliteServicesStore::Rank(const std::string& board, const std::string& playerId) {
  std::lock_guard lock(mutex_);
  BoardEntry entry;
  {
    Use best(*this, bestOf_);
    if (!best.Bind(board).Bind(playerId).Row()) return std::nullopt;
    entry.score = best.Int(0);
  }
  Use higher(*this, higherThan_);
  // COUNT(*) yields a row even when nobody scores higher, so the result of Row needs no test.
  higher.Bind(board).Bind(entry.score).Row();
  entry.rank = higher.Int(0) + 1;
  entry.playerId = playerId;
  return entry;
}

bool SqliteServicesStore::AddEvents(const EventBatch& batch) {
  std::lock_guard lock(mutex_);
  Use(*this, begin_).Run();
  try {
    bool fresh = true;
    if (!batch.batchId.empty()) {
      Use add(*this, addBatch_);
      add.Bind(batch.playerId).Bind(batch.batchId).Run();
      // A repeated id is ignored by the insert and changes 0 rows. This must be read before
      // another statement runs on the connection.
      fresh = add.Changes() > 0;
    }
    // The batch id and its events share one transaction: if an event fails, the id is rolled back
    // too and the batch can be sent again.
    if (fresh)
      for (const AnalyticsEvent& e : batch.events)
        Use(*this, addEvent_).Bind(batch.playerId).Bind(batch.sessionId).Bind(e.id).Bind(e.value).Bind(e.time).Run();
    Use(*this, commit_).Run();
    return fresh;
  } catch (const StoreError&) {
    RollBack();
    throw;
  }
}

StoreCounts SqliteServicesStore::Counts() {
  std::lock_guard lock(mutex_);
  // One statement reads all three counts, so they describe the same moment.
  Use counts(*this, counts_);
  counts.Row();
  return StoreCounts{counts.Int(0), counts.Int(1), counts.Int(2)};
}

}  // namespace server
