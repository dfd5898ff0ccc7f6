// SQLite-only cases: the write-ahead log stays small under continuous
// writes, old events and score-less sign-ups leave after the retention
// window, and a file of the first layout is brought up to date.
#include <sqlite3.h>

#include "server/ServerFixture.h"
#include "Tokens.h"

namespace server_tests {
namespace {

const std::string kAnn = "0123456789abcdef0123456789abcdef";
const std::string kBob = "1123456789abcdef0123456789abcdef";
const std::string kCy = "2123456789abcdef0123456789abcdef";

/// Runs `sql` on the file through a connection of its own.
void RunSql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  std::string why = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << why;
}

uintmax_t SizeOf(const std::filesystem::path& file) {
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(file, ec);
  return ec ? 0 : size;
}

class SqliteStore : public ::testing::Test {
 protected:
  testing_support::TempFolder folder_{"sqlite-store"};
  std::filesystem::path file_ = folder_.Path() / "services.db";
};

TEST_F(SqliteStore, TheLogStaysSmallUnderContinuousWrites) {
  server::SqliteServicesStore store(file_.string());
  store.AddPlayer({kAnn, "Ann", std::string(64, 'a')});
  std::filesystem::path log = file_.string() + "-wal";
  uintmax_t largest = 0;
  // Every report raises the best: one commit of a few pages each.
  for (int score = 1; score <= 6000; ++score) {
    store.ReportScore("kills", kAnn, score, "2026-12-23T10:00:00Z");
    if (score % 50 == 0) largest = std::max(largest, SizeOf(log));
  }
  EXPECT_LE(largest, uintmax_t{12} << 20) << "the log emptied past 8 MB";
  EXPECT_EQ(store.Rank("kills", kAnn)->score, 6000);
}

TEST_F(SqliteStore, OldEventsAndScorelessSignUpsLeaveAfterTheWindow) {
  {
    server::SqliteServicesStore store(file_.string());
    for (const std::string& id : {kAnn, kBob, kCy}) store.AddPlayer({id, "P", server::Sha256Hex("token" + id)});
    store.ReportScore("kills", kAnn, 5, "2026-12-23T10:00:00Z");
    server::EventBatch batch{kAnn, "s1", "", {}};
    for (int i = 0; i < 10; ++i) batch.events.push_back({"game_start", i, "2026-12-23T10:00:00Z"});
    ASSERT_TRUE(store.AddEvents(batch));
  }
  // Six events and two sign-ups (Ann, with a score, and Bob, without) age past 30 days.
  RunSql(file_,
         "UPDATE events SET received = received - 40 * 86400 WHERE value < 6;"
         "UPDATE players SET signed_up = signed_up - 40 * 86400 WHERE id IN ('" + kAnn + "', '" + kBob + "');");
  server::StoreLimits limits;
  limits.retentionDays = 30;
  server::SqliteServicesStore store(file_.string(), limits);
  ASSERT_TRUE(store.TokenHash(kBob)) << "Bob's hash is kept in memory before the removal";
  // The removal runs in the store's first second, and hourly after: events
  // first, then sign-ups, each in transactions of their own.
  const server::StoreCounts left{2, 1, 4};
  for (int wait = 0; wait < 1000 && (!(store.Counts() == left) || store.TokenHash(kBob)); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(store.Counts(), left);
  EXPECT_FALSE(store.FindPlayer(kBob));
  EXPECT_FALSE(store.TokenHash(kBob)) << "a removed player's token opens nothing";
  EXPECT_TRUE(store.FindPlayer(kAnn)) << "a player on a board stays";
  EXPECT_TRUE(store.FindPlayer(kCy)) << "a recent sign-up stays";
}

TEST_F(SqliteStore, AFileOfTheFirstLayoutKeepsItsRows) {
  RunSql(file_,
         "CREATE TABLE players (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, token_hash TEXT NOT NULL);"
         "CREATE TABLE scores (board TEXT NOT NULL, player TEXT NOT NULL REFERENCES players(id),"
         " score INTEGER NOT NULL, date TEXT NOT NULL, PRIMARY KEY (board, player));"
         "CREATE INDEX scores_by_rank ON scores (board, score DESC, player);"
         "CREATE TABLE events (player TEXT NOT NULL, session TEXT NOT NULL, event TEXT NOT NULL,"
         " value REAL, time TEXT NOT NULL);"
         "CREATE TABLE event_batches (player TEXT NOT NULL, batch TEXT NOT NULL,"
         " received INTEGER NOT NULL DEFAULT (strftime('%s', 'now')), PRIMARY KEY (player, batch));"
         "PRAGMA application_id = 1215255414; PRAGMA user_version = 1;"
         "INSERT INTO players VALUES ('" + kAnn + "', 'Ann', 'h');"
         "INSERT INTO scores VALUES ('kills', '" + kAnn + "', 7, '2026-12-23T10:00:00Z');"
         "INSERT INTO events VALUES ('" + kAnn + "', 's1', 'game_start', NULL, '2026-12-23T10:00:00Z');");
  server::SqliteServicesStore store(file_.string());
  for (int wait = 0; wait < 150; ++wait)  // past the first retention run, which must keep them
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(store.Counts(), (server::StoreCounts{1, 1, 1}));
  EXPECT_EQ(store.FindPlayer(kAnn)->name, "Ann");
  server::EventBatch batch{kAnn, "s1", "", {{"game_end", std::nullopt, "2026-12-23T10:00:00Z"}}};
  EXPECT_TRUE(store.AddEvents(batch));
  EXPECT_EQ(store.Counts().events, 2);
}

}  // namespace
}  // namespace server_tests
