#include "sdk/privacy/LocalPlayerData.h"

#include <sqlite3.h>

#include <system_error>

#include "engine/core/Log.h"
#include "sdk/analytics/LocalAnalytics.h"
#include "sdk/net/Outbox.h"

namespace sdk {
namespace {

// Empties the player's tables; a table the file does not have yet is skipped.
bool ClearDatabase(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return true;
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_busy_timeout(db, 2000);
    for (const char* table : {"score", "player", "outbox", "credentials", "fetched_boards"}) {
      sqlite3_stmt* exists = nullptr;
      sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &exists, nullptr);
      sqlite3_bind_text(exists, 1, table, -1, SQLITE_STATIC);
      const bool present = sqlite3_step(exists) == SQLITE_ROW;
      sqlite3_finalize(exists);
      if (!present) continue;
      const std::string sql = std::string("DELETE FROM ") + table;
      if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        eng::Log::Error(std::string("[Privacy] - ") + file.string() + ": " + sqlite3_errmsg(db));
        ok = false;
      }
    }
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
  return ok;
}

}  // namespace sdk
