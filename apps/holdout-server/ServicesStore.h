#pragma once
// What the services server keeps: players, one best score per player per
// board, and analytics events. The routes see only this interface; the SQLite
// and Redis versions live side by side behind it.
//
// Every operation may be called from any of the server's worker threads at the
// same time. Arguments are already validated by the routes. A storage fault
// (file, connection, protocol) throws StoreError; nothing else is thrown.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace server {

/// A storage fault; the routes answer it with 503.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PlayerRecord {
  std::string id;         ///< 32 lowercase hex digits, made by the server
  std::string name;       ///< display name
  std::string tokenHash;  ///< SHA-256 of the player's token, 64 lowercase hex digits
};

struct ScoreResult {
  int64_t best = 0;  ///< the player's best on the board after the report
  int64_t rank = 0;  ///< 1 + the number of players with a strictly higher best
};

struct BoardEntry {
  int64_t rank = 0;
  std::string playerId;
  std::string name;
  int64_t score = 0;
  std::string date;  ///< ISO-8601 UTC time the best was set
};

struct AnalyticsEvent {
  std::string id;
  std::optional<double> value;
  std::string time;  ///< ISO-8601 UTC, as the client sent it
};

struct EventBatch {
  std::string playerId;
  std::string sessionId;
  std::string batchId;  ///< empty when the client gave none (no duplicate check)
  std::vector<AnalyticsEvent> events;
};

/// How much the store holds: what tests compare before and after a request.
struct StoreCounts {
  int64_t players = 0;
  int64_t scores = 0;  ///< board entries over every board
  int64_t events = 0;
  bool operator==(const StoreCounts&) const = default;
};

/// How much a store keeps of what only grows: analytics events, and players
/// who signed up but never reached a board.
struct StoreLimits {
  /// Redis: events kept, about (the stream is trimmed in whole blocks, so
  /// it may hold a hundred or so more).
  int64_t eventsMax = 1'000'000;
  /// SQLite: events received, and players signed up without a score on any
  /// board, longer ago than this are deleted (hourly, a batch at a time).
  int retentionDays = 90;
};

/// Score reports answered without holding a thread: the reports of the
/// requests in flight share a few connections of their own. Any thread may
/// report; made by ServicesStore::PipelineOn.
class ScorePipeline {
 public:
  /// Called once per report: a StoreError in `fault`, or the result. Redis's
  /// pipeline calls it on the pipeline's loop, or on the reporting or closing
  /// thread when the report fails at once.
  using Done = std::function<void(std::exception_ptr fault, ScoreResult result)>;
  virtual ~ScorePipeline() = default;
  /// As ServicesStore::ReportScore, answered through `done`.
  virtual void ReportScore(const std::string& board, const std::string& playerId, int64_t score,
                           const std::string& date, Done done) = 0;
  /// Fails every report in flight, closes the connections (the event loop
  /// then holds no work of the pipeline's); later reports fail at once.
  virtual void Close() = 0;
};

class ServicesStore {
 public:
  virtual ~ServicesStore() = default;

  /// Score reports on the event loop `io`; nothing when this store has no
  /// such way (ReportScore is used then). Close the pipeline and let the
  /// loop finish its work before destroying the pipeline, and that before the loop.
  virtual std::unique_ptr<ScorePipeline> PipelineOn(boost::asio::io_context& io) {
    (void)io;
    return nullptr;
  }

  /// Adds a new player (its id is new: the server made it at random).
  virtual void AddPlayer(const PlayerRecord& player) = 0;
  /// The player with `id`, or nothing when there is none.
  virtual std::optional<PlayerRecord> FindPlayer(const std::string& id) = 0;
  /// The token hash of player `id`, or nothing when there is none: the check
  /// of every authenticated request. A token never changes, so a store may
  /// answer from memory.
  virtual std::optional<std::string> TokenHash(const std::string& id) = 0;
  /// True when TokenHash(id) would answer from memory, without blocking.
  virtual bool KnowsTokenHash(const std::string& id) {
    (void)id;
    return false;
  }
  /// Changes the display name of an existing player.
  virtual void RenamePlayer(const std::string& id, const std::string& name) = 0;
  /// Deletes the player: its scores on every board, its analytics events and
  /// batch ids, its name and its token (which opens nothing from then on).
  /// False when there was no such player.
  virtual bool DeletePlayer(const std::string& id) = 0;

  /// Keeps `score` as the player's best on `board` when it beats the best
  /// so far (`date` becomes the best's date); a lower score changes nothing.
  virtual ScoreResult ReportScore(const std::string& board, const std::string& playerId, int64_t score,
                                  const std::string& date) = 0;
  /// The best `n` entries of `board`, highest first; ties in player-id order.
  virtual std::vector<BoardEntry> Top(const std::string& board, int n) = 0;
  /// The player's rank and best on `board` (rank and score only), or nothing
  /// when the player has no score there.
  virtual std::optional<BoardEntry> Rank(const std::string& board, const std::string& playerId) = 0;

  /// Stores every event of the batch. Returns false, storing nothing, when the
  /// player already sent a batch with the same non-empty batch id.
  virtual bool AddEvents(const EventBatch& batch) = 0;

  virtual StoreCounts Counts() = 0;
};

/// Sets each entry's rank from a list sorted highest first that holds every
/// entry scoring above its last one: equal scores share the rank of the first.
void AssignRanks(std::vector<BoardEntry>& entries);

}  // namespace server
