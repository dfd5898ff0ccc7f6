#pragma once
// Reading a text column from an SQLite statement, shared by every part of
// the game that keeps a database (the settings store, the leaderboard and the
// outbox).
#include <sqlite3.h>

#include <cstddef>
#include <string>

namespace eng {

/// The text of `column` in the statement's current row, embedded NULs
/// included; empty for NULL. Reads the text first, then its length: the
/// order SQLite documents as safe.
inline std::string ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  int bytes = sqlite3_column_bytes(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)) : std::string();
}

}  // namespace eng
