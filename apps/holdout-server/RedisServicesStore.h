#pragma once
// The services store in Redis, for several server instances behind one
// address: each board is a sorted set (member = player id, score = best), with
// a hash of the best's dates beside it; names and token hashes are hashes;
// events are a stream of JSON lines trimmed to about a set length. Every
// command is sent as an argument vector, so no value is ever read as a command.
//
// Keys (prefix "holdout:"): players:name, players:token (hashes by player id),
// board:<id> (sorted set), board:<id>:date (hash), boards (set of board ids),
// event-stream (stream, field "event"), batch:<player>:<batch> (marker,
// expires after a week). Earlier servers kept events in the list "events":
// it is left as it is for whoever reads it, and still counted.
//
// Token hashes once read are kept in memory, each with the run id of the
// Redis that answered it (INFO server). Every new connection reads the run
// id; when it changed, Redis restarted and may have lost data, so every kept
// hash is forgotten. Score and event writes also check in Redis that the
// player exists, so a request already past a stale check stores nothing.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KnownTokens.h"
#include "ServicesStore.h"

struct redisContext;

namespace server {

class RedisServicesStore : public ServicesStore {
 public:
  /// Connects to `host:port` and checks the server answers (throws StoreError
  /// when it does not). Up to `connections` connections are opened as worker
  /// threads need them; a connection that fails is dropped and reopened.
  RedisServicesStore(std::string host, int port, int connections, StoreLimits limits = {});
  ~RedisServicesStore() override;
  RedisServicesStore(const RedisServicesStore&) = delete;
  RedisServicesStore& operator=(const RedisServicesStore&) = delete;

  void AddPlayer(const PlayerRecord& player) override;
  std::optional<PlayerRecord> FindPlayer(const std::string& id) override;
  std::optional<std::string> TokenHash(const std::string& id) override;
  void RenamePlayer(const std::string& id, const std::string& name) override;
  bool DeletePlayer(const std::string& id) override;
  ScoreResult ReportScore(const std::string& board, const std::string& playerId, int64_t score,
                          const std::string& date) override;
  std::vector<BoardEntry> Top(const std::string& board, int n) override;
  std::optional<BoardEntry> Rank(const std::string& board, const std::string& playerId) override;
  bool AddEvents(const EventBatch& batch) override;
  StoreCounts Counts() override;

  /// Deletes every key of ours (tests start from an empty store).
  void Clear();
  /// A warning for the operator when this Redis keeps nothing across a
  /// restart (no append-only file and no save points) or only snapshots;
  /// empty when it writes an append-only file or when it cannot tell.
  std::string PersistenceWarning();

 private:
  class Connection;
  class Lease;
  std::unique_ptr<Connection> Open();
  /// Notes the run id a new connection found; forgets every kept token
  /// hash when it is not the one seen before.
  void SawRunId(const std::string& runId);

  std::string host_;
  int port_;
  int capacity_;
  StoreLimits limits_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int open_ = 0;
  KnownTokens known_;
  std::mutex runIdMutex_;  // orders forgetting against remembering
  std::string runId_;      // of the Redis the kept hashes came from
};

}  // namespace server
