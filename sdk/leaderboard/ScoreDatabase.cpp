#include "sdk/leaderboard/ScoreDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/SqliteText.h"
#include "engine/storage/StoreFiles.h"

namespace sdk {
namespace {

// Runs at each opening, hence IF NOT EXISTS. The CHECK holds player to a single row, and the
// growing score id records the order of arrival, which settles ties.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS player (id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL,"
    " created TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS score (id INTEGER PRIMARY KEY AUTOINCREMENT, board TEXT NOT NULL,"
    " name TEXT NOT NULL, kills INTEGER NOT NULL, date TEXT NOT NULL, own INTEGER NOT NULL DEFAULT 1);"
    "CREATE INDEX IF NOT EXISTS score_board ON score (board, kills DESC, id);";

// One prepared statement, finalised on every way out.
class Statement {
 public:
  // A null database or SQL that does not prepare leaves s_ null; Step then reports SQLITE_ERROR,
  // and finalising null does nothing.
  Statement(sqlite3* db, const char* sql) {
    if (db) sqlite3_prepare_v2(db, sql, -1, &s_, nullptr);
  }
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool Ok() const { return s_ != nullptr; }
  Statement& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's string need not outlive
    // this call.
    sqlite3_bind_text(s_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  int Step() { return s_ ? sqlite3_step(s_) : SQLITE_ERROR; }
  int64_t Int(int c) const { return sqlite3_column_int64(s_, c); }
  std::string Text(int c) const { return eng::ColumnText(s_, c); }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// Rank within a board: more kills first, the earlier of equal scores first.
constexpr const char* kRanked =
    "SELECT rank, name, kills, date, own, id FROM (SELECT ROW_NUMBER() OVER (ORDER BY kills DESC, id) AS rank,"
    " name, kills, date, own, id FROM score WHERE board = ?1)";

// Column numbers follow the select list of kRanked, so change the two together. Valid only after
// Step has returned SQLITE_ROW.
ScoreRow ReadRow(const Statement& s) {
  return ScoreRow{static_cast<int>(s.Int(0)), s.Text(1), s.Int(2), s.Text(3), s.Int(4) != 0};
}

}  // namespace

std::string UtcNow() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  // UTC rather than local time, as the Z in the format promises. The result is 20 characters and
  // fits the buffer with its terminator.
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

ScoreDatabase::ScoreDatabase(const std::filesystem::path& folder) {
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const auto file = folder / kFileName;
    std::string error;
    Opened opened = OpenFile(file, error);
    if (opened == Opened::Damaged) {
      // Not a database we can use: keep it (with its logs) for inspection, start afresh.
      std::filesystem::path aside;
      std::string moveError;
      if (eng::store_files::MoveAside(file, aside, moveError)) {
        eng::Log::Error("[Leaderboard] " + file.string() + " is unusable (" + error + "); moved aside to " +
                        aside.string());
        opened = OpenFile(file, error);
      } else {
        error += "; " + moveError;
      }
    }
    persistent_ = opened == Opened::Ok;
    // A full disk, an I/O error or a lock says nothing about the scores in
    // the file: it stays as it is for the next run.
    if (!persistent_)
      eng::Log::Warning("[Leaderboard] scores are kept in memory for this run: " + error +
                        (opened == Opened::Busy     ? " (another copy of the game holds the file)"
                         : opened == Opened::Failed ? "; the file is left as it is"
                                                    : ""));
  }
  if (!persistent_) {
    sqlite3_open(":memory:", &db_);
    Exec(kSchema);
  }
}

ScoreDatabase::~ScoreDatabase() { sqlite3_close(db_); }

ScoreDatabase::Opened ScoreDatabase::OpenFile(const std::filesystem::path& file, std::string& error) {
  sqlite3_close(db_);
  db_ = nullptr;
  error.clear();
  bool damaged = false;
  int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db_, 2000);
    char* message = nullptr;
    // The first read: a file that is not a database, or a damaged one, fails here.
    std::string verdict;
    rc = sqlite3_exec(
        db_, "PRAGMA integrity_check(1);",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) = values[0] ? values[0] : "";
          return 0;
        },
        &verdict, &message);
    if (rc == SQLITE_OK && verdict != "ok") {
      damaged = true;
      error = "integrity check failed: " + verdict;
      rc = SQLITE_CORRUPT;
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL;", nullptr, nullptr, &message);
    if (rc == SQLITE_OK) {
      rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, &message);
      // A sound database laid out otherwise (tables of another program) can never be ours.
      if (rc == SQLITE_ERROR) damaged = true;
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "SELECT count(*) FROM score;", nullptr, nullptr, &message);
    if (message && error.empty()) error = message;
    sqlite3_free(message);
  }
  if (rc == SQLITE_OK) return Opened::Ok;
  if (error.empty()) error = sqlite3_errstr(rc);
  sqlite3_close(db_);
  db_ = nullptr;
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Opened::Busy;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return Opened::Damaged;
    default: return damaged ? Opened::Damaged : Opened::Failed;
  }
}

bool ScoreDatabase::Exec(const char* sql) const {
  char* message = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) eng::Log::Error(std::string("[Leaderboard] ") + (message ? message : sqlite3_errstr(rc)));
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

bool ScoreDatabase::SignIn(const std::string& name) {
  // The id is always 1, so a second sign-in meets the conflict and changes the name only; created
  // keeps its first value.
  Statement s(db_,
              "INSERT INTO player (id, name, created) VALUES (1, ?1, ?2)"
              " ON CONFLICT (id) DO UPDATE SET name = excluded.name");
  if (s.Bind(1, name).Bind(2, UtcNow()).Step() == SQLITE_DONE) return true;
  eng::Log::Error(std::string("[Leaderboard] could not save the player profile: ") + sqlite3_errmsg(db_));
  return false;
}

bool ScoreDatabase::HasProfile() const {
  Statement s(db_, "SELECT id FROM player");
  return s.Step() == SQLITE_ROW;
}

bool ScoreDatabase::AddScore(const std::string& board, int64_t kills) {
  Statement name(db_, "SELECT name FROM player");
  // The name is copied into the score, so a later rename leaves older rows as they were. Before
  // any sign-in the name is "Player".
  return Keep(board, name.Step() == SQLITE_ROW ? name.Text(0) : "Player", kills, UtcNow(), true);
}

bool ScoreDatabase::Keep(const std::string& board, const std::string& name, int64_t kills, const std::string& date,
                         bool own) {
  Statement s(db_, "INSERT INTO score (board, name, kills, date, own) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (s.Bind(1, board).Bind(2, name).Bind(3, kills).Bind(4, date).Bind(5, int64_t{own}).Step() == SQLITE_DONE)
    return true;
  eng::Log::Error(std::string("[Leaderboard] could not keep the score: ") + sqlite3_errmsg(db_));
  return false;
}

std::optional<ScoreRow> ScoreDatabase::OwnBest(const std::string& board) const {
  // The inner query ranks the whole board before own = 1 filters it. With kills of 50, 40, 40 and
  // 30, a player holding the later 40 gets rank 3, not 1.
  Statement s(db_, (std::string(kRanked) + " WHERE own = 1 ORDER BY rank LIMIT 1").c_str());
  s.Bind(1, board);
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  return ReadRow(s);
}

std::vector<ScoreRow> ScoreDatabase::Top(const std::string& board, int count) const {
  std::optional<ScoreRow> own = OwnBest(board);
  Statement s(db_, (std::string(kRanked) + " ORDER BY rank LIMIT ?2").c_str());
  s.Bind(1, board).Bind(2, static_cast<int64_t>(count));
  std::vector<ScoreRow> rows;
  while (s.Step() == SQLITE_ROW) {
    rows.push_back(ReadRow(s));
    // Only the player's best is theirs to highlight; older runs are plain rows.
    rows.back().own = own && rows.back().rank == own->rank;
  }
  return rows;
}

}  // namespace sdk
