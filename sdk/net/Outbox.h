#pragma once
// What the online services must not lose: score reports and event batches
// not yet delivered, the player's credentials for each server, and the last
// board fetched from each (shown while the server cannot be reached). Kept in
// the data folder's `services.db` (tables `outbox`, `credentials` and
// `fetched_boards`), which the offline stand-ins share, so all of it
// survives the game being closed.
//
// Every write is one statement committed at once. When the file cannot be
// used, a private in-memory database stands in (logged): the run goes on, and
// only what it keeps is lost at exit.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/net/ServicesClient.h"

struct sqlite3;

namespace sdk {

class Outbox {
 public:
  /// The file name inside the data folder.
  static constexpr const char* kFileName = "services.db";

  /// The kind of a deletion request: "delete my data" made one of each kept
  /// sign-in, its body {"server", "playerId", "token"}; it waits, apart from
  /// the reports, until a session with that server sends it.
  static constexpr const char* kDeletion = "delete-player";

  struct Item {
    int64_t id = 0;
    std::string kind;  ///< "score", "events" or kDeletion
    std::string body;  ///< JSON text: the request body without the player's id
  };

  /// Keeps its items in `folder/services.db`, opened (and `folder` and the
  /// file created) on first use, not before: nothing of the services may
  /// touch the data folder until the player has agreed. Never fails.
  explicit Outbox(const std::filesystem::path& folder);
  ~Outbox();
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  /// Keeps an item; returns its id (0 when it could not be written: logged).
  int64_t Add(const std::string& kind, const std::string& body);
  /// The oldest `limit` reports (no deletion requests), oldest first.
  std::vector<Item> Oldest(size_t limit);
  /// The deletion requests for `server` (its base address), oldest first.
  std::vector<Item> DeletionsFor(const std::string& server);
  /// Forgets a delivered (or undeliverable) item.
  void Remove(int64_t id);
  size_t Count();

  /// The credentials kept for `server` (its base address), if any.
  std::optional<Credentials> CredentialsFor(const std::string& server);
  void SaveCredentials(const std::string& server, const Credentials& credentials);
  void ForgetCredentials(const std::string& server);

  /// A board as last fetched from a server.
  struct KeptBoard {
    std::vector<BoardRow> rows;
    std::string fetchedAt;  ///< ISO-8601 UTC
  };
  /// Replaces the kept copy of `board` from `server`.
  void KeepBoard(const std::string& server, const std::string& board, const KeptBoard& kept);
  std::optional<KeptBoard> BoardFor(const std::string& server, const std::string& board);

  /// True when the file is in use (false: the in-memory stand-in).
  bool Persistent() {
    Db();
    return persistent_;
  }

 private:
  sqlite3* Db();  // the open database, opened on first use
  bool Open(const std::string& file);
  bool Exec(const char* sql);
  std::filesystem::path folder_;
  sqlite3* db_ = nullptr;
  bool persistent_ = false;
};

}  // namespace sdk
