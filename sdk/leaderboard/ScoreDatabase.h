#pragma once
// The local leaderboard's file: `services.db` in the data folder, an SQLite
// database of its own (beside the settings store) holding the local player's
// profile and every reported score with the player's name and date.
// Write-ahead logging, a busy timeout of 2 s. A file that is not a database,
// fails its integrity check or holds another program's tables is renamed
// aside with its log files (`services.db.corrupt-<unix seconds>`) and made
// again. A file that merely cannot be used now (another copy of the game
// holds it, the disk is full, an I/O error) is never moved: this run keeps its
// scores in memory, says so in the log, and the next run finds them.
// Every statement binds its values; nothing from outside becomes SQL text.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace sdk {

/// One row of a board, best first.
struct ScoreRow {
  int rank = 0;  ///< 1-based
  std::string name;
  int64_t kills = 0;
  std::string date;  ///< ISO-8601 UTC
  bool own = false;  ///< the local player's best entry
};

class ScoreDatabase {
 public:
  static constexpr const char* kFileName = "services.db";

  /// Opens `folder/services.db` (creating both when missing); an empty
  /// folder, or a file that cannot be used, gives a database in memory.
  explicit ScoreDatabase(const std::filesystem::path& folder);
  ~ScoreDatabase();
  ScoreDatabase(const ScoreDatabase&) = delete;
  ScoreDatabase& operator=(const ScoreDatabase&) = delete;

  /// True when scores reach the file (false: kept in memory only).
  bool Persistent() const { return persistent_; }
  /// Creates the local player's profile on first use, or renames it; false on a write failure.
  bool SignIn(const std::string& name);
  /// True once a profile exists.
  bool HasProfile() const;
  /// Keeps `kills` on `board` for the local player, dated now. False on failure.
  bool AddScore(const std::string& board, int64_t kills);
  /// Keeps an entry as given (other players' scores: tests, the online cache).
  bool Keep(const std::string& board, const std::string& name, int64_t kills, const std::string& date, bool own);
  /// The best `count` scores of `board` (the player's best marked own).
  std::vector<ScoreRow> Top(const std::string& board, int count) const;
  /// The local player's best entry on `board` with its rank, if any.
  std::optional<ScoreRow> OwnBest(const std::string& board) const;

 private:
  enum class Opened { Ok, Busy, Damaged, Failed };
  Opened OpenFile(const std::filesystem::path& file, std::string& error);
  bool Exec(const char* sql) const;

  sqlite3* db_ = nullptr;
  bool persistent_ = false;
};

/// Now as ISO-8601 UTC ("2026-12-23T14:05:09Z").
std::string UtcNow();

}  // namespace sdk
