#include "sdk/net/Outbox.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/SqliteText.h"

namespace sdk {
namespace {

// Short: the main thread writes here, and another connection (the offline
// stand-ins) may hold the lock for a moment.
constexpr int kBusyTimeoutMs = 100;

// AUTOINCREMENT keeps the id of a removed item from being given out again, so ordering by id is
// ordering by age and a late Remove cannot hit a newer item. The primary keys of the other two
// tables are what make INSERT OR REPLACE overwrite the earlier row.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL,"
    " body TEXT NOT NULL, created INTEGER NOT NULL DEFAULT (strftime('%s', 'now')));"
    "CREATE TABLE IF NOT EXISTS credentials (server TEXT PRIMARY KEY NOT NULL, player_id TEXT NOT NULL,"
    " token TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS fetched_boards (server TEXT NOT NULL, board TEXT NOT NULL, rows TEXT NOT NULL,"
    " fetched TEXT NOT NULL, PRIMARY KEY (server, board));";

// One prepared statement: bound in order, stepped, finalised when it ends.
class Statement {
 public:
  // If preparing fails, statement_ stays null: Bind then does nothing, Row and Run return false,
  // and finalising null is harmless.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) Fail();
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& Bind(const std::string& text) {
    // Parameters are numbered from 1, hence the increment before use; Bind calls must follow the
    // order of the question marks. SQLite takes its own copy of the text, so the argument may be a
    // temporary.
    if (statement_) sqlite3_bind_text(statement_, ++bound_, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int64_t number) {
    if (statement_) sqlite3_bind_int64(statement_, ++bound_, number);
    return *this;
  }
  /// True with a row to read; false when done or failed (a failure is logged).
  bool Row() {
    // Stop at the first false: stepping a finished statement again would start it afresh.
    if (!statement_ || failed_) return false;
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
  }
  bool Run() {
    while (Row()) {
    }
    return statement_ && !failed_;
  }
  int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string Text(int column) const { return eng::ColumnText(statement_, column); }

 private:
  // Call this straight after the SQLite call that failed, since a later call on the connection
  // replaces the message.
  void Fail() {
    failed_ = true;
    eng::Log::Error(std::string("[Services] - services.db: ") + sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  int bound_ = 0;
  bool failed_ = false;
};

}  // namespace

Outbox::Outbox(const std::filesystem::path& folder) : folder_(folder) {}

sqlite3* Outbox::Db() {
  if (db_) return db_;
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  std::filesystem::path file = folder_ / kFileName;
  persistent_ = Open(file.string());
  if (persistent_) {
    // Holds the player's tokens: readable by the player alone.
    chmod(file.c_str(), S_IRUSR | S_IWUSR);
    return db_;
  }
  eng::Log::Error("[Services] - " + file.string() + " cannot be used; undelivered reports are kept in memory only");
  sqlite3_close(db_);
  db_ = nullptr;
  Open(":memory:");
  return db_;
}

Outbox::~Outbox() { sqlite3_close(db_); }

bool Outbox::Open(const std::string& file) {
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    return false;
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // Opening alone does not read the file; these statements do, so a file that is not a database is
  // found out here and the constructor falls back to memory.
  return Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;") && Exec(kSchema);
}

bool Outbox::Exec(const char* sql) {
  char* message = nullptr;
  bool ok = sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok) eng::Log::Error(std::string("[Services] - services.db: ") + (message ? message : "unknown error"));
  sqlite3_free(message);
  return ok;
}

int64_t Outbox::Add(const std::string& kind, const std::string& body) {
  if (!Statement(Db(), "INSERT INTO outbox (kind, body) VALUES (?, ?)").Bind(kind).Bind(body).Run()) return 0;
  return sqlite3_last_insert_rowid(Db());
}

std::vector<Outbox::Item> Outbox::Oldest(size_t limit) {
  std::vector<Item> items;
  Statement s(Db(), "SELECT id, kind, body FROM outbox WHERE kind <> ? ORDER BY id LIMIT ?");
  s.Bind(std::string(kDeletion)).Bind(static_cast<int64_t>(limit));
  while (s.Row()) items.push_back({s.Int(0), s.Text(1), s.Text(2)});
  return items;
}

std::vector<Outbox::Item> Outbox::DeletionsFor(const std::string& server) {
  std::vector<Item> items;
  Statement s(Db(), "SELECT id, kind, body FROM outbox WHERE kind = ? ORDER BY id");
  s.Bind(std::string(kDeletion));
  while (s.Row()) {
    Item item{s.Int(0), s.Text(1), s.Text(2)};
    nlohmann::json body = nlohmann::json::parse(item.body, nullptr, false);
    if (body.is_object() && body.value("server", "") == server) items.push_back(std::move(item));
  }
  return items;
}

void Outbox::Remove(int64_t id) { Statement(Db(), "DELETE FROM outbox WHERE id = ?").Bind(id).Run(); }

size_t Outbox::Count() {
  Statement s(Db(), "SELECT COUNT(*) FROM outbox");
  return s.Row() ? static_cast<size_t>(s.Int(0)) : 0;
}

std::optional<Credentials> Outbox::CredentialsFor(const std::string& server) {
  Statement s(Db(), "SELECT player_id, token FROM credentials WHERE server = ?");
  s.Bind(server);
  if (!s.Row()) return std::nullopt;
  return Credentials{s.Text(0), s.Text(1)};
}

void Outbox::SaveCredentials(const std::string& server, const Credentials& c) {
  Statement(Db(), "INSERT OR REPLACE INTO credentials (server, player_id, token) VALUES (?, ?, ?)")
      .Bind(server)
      .Bind(c.playerId)
      .Bind(c.token)
      .Run();
}

void Outbox::ForgetCredentials(const std::string& server) {
  Statement(Db(), "DELETE FROM credentials WHERE server = ?").Bind(server).Run();
}

}  // namespace sdk

namespace sdk {

void Outbox::KeepBoard(const std::string& server, const std::string& board, const KeptBoard& kept) {
  nlohmann::json rows = nlohmann::json::array();
  for (const BoardRow& r : kept.rows)
    rows.push_back({{"rank", r.rank}, {"playerId", r.playerId}, {"name", r.name}, {"score", r.score}, {"date", r.date}});
  Statement(Db(), "INSERT OR REPLACE INTO fetched_boards (server, board, rows, fetched) VALUES (?, ?, ?, ?)")
      .Bind(server)
      .Bind(board)
      .Bind(rows.dump())
      .Bind(kept.fetchedAt)
      .Run();
}

std::optional<Outbox::KeptBoard> Outbox::BoardFor(const std::string& server, const std::string& board) {
  Statement s(Db(), "SELECT rows, fetched FROM fetched_boards WHERE server = ? AND board = ?");
  s.Bind(server).Bind(board);
  if (!s.Row()) return std::nullopt;
  nlohmann::json rows = nlohmann::json::parse(s.Text(0), nullptr, false);
  if (!rows.is_array()) return std::nullopt;
  KeptBoard kept{{}, s.Text(1)};
  for (const nlohmann::json& r : rows) {
    if (!r.is_object() || !r.value("rank", nlohmann::json()).is_number_integer() ||
        !r.value("score", nlohmann::json()).is_number_integer() || !r.value("name", nlohmann::json()).is_string() ||
        !r.value("playerId", nlohmann::json()).is_string() || !r.value("date", nlohmann::json()).is_string())
      return std::nullopt;  // a damaged copy is no copy
    kept.rows.push_back({r["rank"], r["playerId"], r["name"], r["score"], r["date"]});
  }
  return kept;
}

}  // namespace sdk
