#include "engine/storage/SettingsTable.h"

#include <sqlite3.h>
#include <strings.h>

#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/storage/SqliteText.h"

namespace eng::settings_table {
namespace {

// Bumped whenever the table layout changes; a file with another version is not ours.
constexpr int kSchemaVersion = 1;
// The `kind` column: which of ivalue / fvalue holds the entry.
constexpr sqlite3_int64 kKindInt = 0;
constexpr sqlite3_int64 kKindFloat = 1;
// A text, kept as a blob in ivalue: a blob is never converted by the column's
// type, so a text that looks like a number ("007") reads back as it was.
constexpr sqlite3_int64 kKindText = 2;

struct Finalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

/// One reading pass; every step returns false with `result` filled on failure.
class Reader {
 public:
  explicit Reader(sqlite3* db) : db_(db) {}

  bool Prepare(const char* sql, Statement& out) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
    out.reset(statement);
    return rc == SQLITE_OK || Fail(rc);
  }
  /// Steps to the first row; false (and a failure) when there is none.
  bool FirstRow(sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    return rc == SQLITE_ROW || Fail(rc == SQLITE_DONE ? SQLITE_ERROR : rc);
  }
  bool Done(int rc) { return rc == SQLITE_DONE || Fail(rc); }
  bool Reject(std::string why) {
    result.outcome = Outcome::NotOurs;
    result.error = std::move(why);
    return false;
  }
  bool Fail(int rc) {
    // The reader's statements are fixed and valid, so a plain error while
    // reading comes from the file: SQLite cannot read what it holds (an
    // unsupported file format, a schema it cannot parse). So does a value
    // past SQLite's size limit: the store never writes one, only damage does.
    const int code = rc & 0xff;
    result.outcome = code == SQLITE_ERROR || code == SQLITE_TOOBIG ? Outcome::NotOurs : Classify(rc);
    result.error = sqlite3_errmsg(db_);
    return false;
  }

  bool CheckIntegrity();
  bool CheckLayout(bool& fresh);
  bool ReadRows();

  ReadResult result;

 private:
  sqlite3* db_;
};

bool Reader::CheckIntegrity() {
  // The first read of the file: a file that is not a database fails here.
  Statement check;
  if (!Prepare("PRAGMA integrity_check(1)", check) || !FirstRow(check.get())) return false;
  std::string verdict = ColumnText(check.get(), 0);
  return verdict == "ok" || Reject("integrity check failed: " + verdict);
}

bool Reader::CheckLayout(bool& fresh) {
  // An empty file is new; anything else must be exactly our layout.
  Statement version;
  if (!Prepare("PRAGMA user_version", version) || !FirstRow(version.get())) return false;
  sqlite3_int64 user_version = sqlite3_column_int64(version.get(), 0);
  Statement objects;
  if (!Prepare("SELECT tbl_name FROM sqlite_master", objects)) return false;
  int ours = 0, foreign = 0, rc;
  while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW)
    (ColumnText(objects.get(), 0) == "settings" ? ours : foreign)++;
  if (!Done(rc)) return false;
  fresh = user_version == 0 && ours == 0 && foreign == 0;
  if (fresh) return true;
  if (user_version != kSchemaVersion || ours == 0 || foreign != 0)
    return Reject("not a settings database (schema version " + std::to_string(user_version) + ", " +
                  std::to_string(foreign) + " unknown tables)");

  struct Column {
    const char* name;
    const char* type;
    int primary;
  };
  static constexpr std::array<Column, 4> kColumns{
      {{"key", "TEXT", 1}, {"kind", "INTEGER", 0}, {"ivalue", "INTEGER", 0}, {"fvalue", "REAL", 0}}};
  Statement info;
  if (!Prepare("PRAGMA table_info(settings)", info)) return false;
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
  if (!Done(rc)) return false;
  return (matches && count == kColumns.size()) || Reject("the settings table has unexpected columns");
}

bool Reader::ReadRows() {
  // Rows another program wrote badly are skipped; writing the key again replaces them.
  Statement select;
  if (!Prepare("SELECT key, kind, ivalue, fvalue FROM settings", select)) return false;
  sqlite3_stmt* row = select.get();
  int rc;
  while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT || sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
      ++result.skipped;
      continue;
    }
    std::string key = ColumnText(row, 0);
    sqlite3_int64 kind = sqlite3_column_int64(row, 1);
    if (kind == kKindInt && sqlite3_column_type(row, 2) == SQLITE_INTEGER) {
      sqlite3_int64 i = sqlite3_column_int64(row, 2);
      if (i >= INT_MIN && i <= INT_MAX) {
        result.values[key] = static_cast<int>(i);
        continue;
      }
    } else if (kind == kKindText && sqlite3_column_type(row, 2) == SQLITE_BLOB) {
      const void* bytes = sqlite3_column_blob(row, 2);
      const int size = sqlite3_column_bytes(row, 2);
      result.values[key] = size > 0 ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(size)) : std::string();
      continue;
    } else if (kind == kKindFloat) {
      // SQLite cannot hold NaN and stores it as NULL.
      int type = sqlite3_column_type(row, 3);
      if (type == SQLITE_NULL) {
        result.values[key] = std::numeric_limits<float>::quiet_NaN();
        continue;
      }
      double d = sqlite3_column_double(row, 3);
      if ((type == SQLITE_FLOAT || type == SQLITE_INTEGER) && !(std::isfinite(d) && std::fabs(d) > FLT_MAX)) {
        result.values[key] = static_cast<float>(d);
        continue;
      }
    }
    ++result.skipped;
  }
  return Done(rc);
}

}  // namespace

const char* const kCreate =
    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ivalue INTEGER, fvalue REAL);"
    "PRAGMA user_version = 1;";
const char* const kUpsert = "INSERT OR REPLACE INTO settings (key, kind, ivalue, fvalue) VALUES (?1, ?2, ?3, ?4)";
// The larger of the two is decided inside the one statement, so a larger value
// another process committed a moment earlier is kept. The old row's ivalue
// counts only when it is a readable integer entry.
const char* const kUpsertMax =
    "INSERT INTO settings (key, kind, ivalue, fvalue) VALUES (?1, 0, ?2, NULL)"
    " ON CONFLICT (key) DO UPDATE SET ivalue = CASE WHEN kind = 0 AND typeof(ivalue) = 'integer'"
    " AND ivalue BETWEEN ?2 AND 2147483647 THEN ivalue ELSE ?2 END, kind = 0, fvalue = NULL";
const char* const kErase = "DELETE FROM settings WHERE key = ?1";

void BindEntry(sqlite3_stmt* upsert, const std::string& key, const StoredValue& value) {
  sqlite3_bind_text64(upsert, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (const int* i = std::get_if<int>(&value)) {
    sqlite3_bind_int64(upsert, 2, kKindInt);
    sqlite3_bind_int64(upsert, 3, *i);
    sqlite3_bind_null(upsert, 4);
    return;
  }
  if (const std::string* t = std::get_if<std::string>(&value)) {
    sqlite3_bind_int64(upsert, 2, kKindText);
    sqlite3_bind_blob64(upsert, 3, t->data(), t->size(), SQLITE_STATIC);  // zero bytes bind an empty blob
    sqlite3_bind_null(upsert, 4);
    return;
  }
  float f = std::get<float>(value);
  sqlite3_bind_int64(upsert, 2, kKindFloat);
  sqlite3_bind_null(upsert, 3);
  if (std::isnan(f))
    sqlite3_bind_null(upsert, 4);
  else
    sqlite3_bind_double(upsert, 4, f);
}

Outcome Classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Outcome::Busy;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Outcome::NotOurs;
    default:
      return Outcome::Failed;
  }
}

ReadResult Read(sqlite3* db) {
  Reader reader(db);
  bool fresh = false;
  if (!reader.CheckIntegrity() || !reader.CheckLayout(fresh)) return std::move(reader.result);
  if (fresh) {
    reader.result.outcome = Outcome::Fresh;
    return std::move(reader.result);
  }
  if (!reader.ReadRows()) {
    reader.result.values.clear();
    return std::move(reader.result);
  }
  reader.result.outcome = Outcome::Ours;
  return std::move(reader.result);
}

}  // namespace eng::settings_table
