#pragma once
// The `settings` table of the store's SQLite file: its layout, how a file is
// checked and read, and how SQLite's result codes are sorted into what the
// store does about them. Used by SqliteStore only.
#include <string>

#include "engine/storage/KeyValueStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng::settings_table {

/// What reading a file (or trying to) found.
enum class Outcome {
  Ours,     ///< our table, read
  Fresh,    ///< an empty database (a new file): no tables, no schema version
  NotOurs,  ///< not a database, damaged, or a layout we do not know: may be set aside
  Busy,     ///< another connection holds a lock: the file is fine, only not available
  Failed,   ///< anything else (cannot open, read-only, I/O): the file is left alone
};

/// Sorts an SQLite result code: busy and locked are Busy; "not a database"
/// and "corrupt" are NotOurs; everything else is Failed.
Outcome Classify(int rc);

/// Creates the table and stamps the schema version. Run inside a write
/// transaction that has just read the file as Fresh.
extern const char* const kCreate;
/// Writes one entry: ?1 key, ?2 kind, ?3 integer (or a text as a blob), ?4 float.
extern const char* const kUpsert;
/// Writes an integer entry that never lowers a larger integer already stored:
/// ?1 key, ?2 value.
extern const char* const kUpsertMax;
/// Deletes one entry: ?1 key.
extern const char* const kErase;

/// Binds `key` and `value` to the parameters of kUpsert.
void BindEntry(sqlite3_stmt* upsert, const std::string& key, const StoredValue& value);

struct ReadResult {
  Outcome outcome = Outcome::Failed;
  std::string error;   ///< why, when the outcome is not Ours or Fresh
  StoredValues values; ///< the entries, when Ours
  int skipped = 0;     ///< rows that could not be read (bad kind, out of range)
};

/// Checks the file's integrity and layout and reads every entry, all inside
/// the transaction the caller has begun, so the file cannot change between
/// the checks and the read. Changes nothing.
ReadResult Read(sqlite3* db);

}  // namespace eng::settings_table
