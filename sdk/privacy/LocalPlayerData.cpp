#include "sdk/privacy/LocalPlayerData.h"

#include <sqlite3.h>

#include <system_error>

#include "engine/core/Log.h"
#include "sdk/analytics/LocalAnalytics.h"
#include "sdk/net/Outbox.h"
#include "sdk/remote/RemoteLink.h"

namespace sdk {
namespace {

bool HasTable(sqlite3* db, const char* table) {
  sqlite3_stmt* exists = nullptr;
  sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &exists, nullptr);
  sqlite3_bind_text(exists, 1, table, -1, SQLITE_STATIC);
  const bool present = sqlite3_step(exists) == SQLITE_ROW;
  sqlite3_finalize(exists);
  return present;
}

// Empties the player's tables, in one transaction; a table the file does not
// have yet is skipped. Each kept sign-in first becomes a deletion request in
// the outbox, which stays: it asks that server to delete the player too.
bool ClearDatabase(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return true;
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_busy_timeout(db, 2000);
    auto run = [&](const std::string& sql) {
      if (!ok || sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return;
      eng::Log::Error(std::string("[Privacy] - ") + file.string() + ": " + sqlite3_errmsg(db));
      ok = false;
    };
    const std::string deletion = std::string("'") + Outbox::kDeletion + "'";
    run("BEGIN IMMEDIATE");
    if (HasTable(db, "credentials") && HasTable(db, "outbox"))
      run("INSERT INTO outbox (kind, body) SELECT " + deletion +
          ", json_object('server', server, 'playerId', player_id, 'token', token) FROM credentials");
    for (const char* table : {"score", "player", "outbox", "credentials", "fetched_boards"}) {
      if (!HasTable(db, table)) continue;
      run(std::string("DELETE FROM ") + table + (std::string(table) == "outbox" ? " WHERE kind <> " + deletion : ""));
    }
    if (ok) run("COMMIT");
    if (!ok) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  } else {
    eng::Log::Error("[Privacy] - cannot open " + file.string());
  }
  sqlite3_close(db);
  return ok;
}

bool Remove(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
  if (ec) eng::Log::Error("[Privacy] - cannot delete " + file.string() + ": " + ec.message());
  return !ec;
}

}  // namespace

bool LocalPlayerData::DeletePlayerData() {
  if (folder_.empty()) return true;
  bool ok = ClearDatabase(folder_ / Outbox::kFileName);
  const std::filesystem::path log = folder_ / LocalAnalytics::kFileName;
  ok = Remove(log) && ok;
  ok = Remove(log.string() + ".1") && ok;
  CurrentRemoteLink().PlayerDataDeleted();
  return ok;
}

}  // namespace sdk
