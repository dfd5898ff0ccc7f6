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
// id; when it changed, Redis restarted or a replica took over, and either may
// lack recent writes, so every kept hash is forgotten. Score and event writes
// also check in Redis that the player exists, so a request already past a
// stale check stores nothing.
//
// With Redis Sentinel the store asks the sentinels, one after the other, where
// the primary is, and uses the answer only once the server there says (ROLE)
// it is a primary. A broken connection or a READONLY answer drops every idle
// connection and the next one asks again, so the store follows a failover;
// meanwhile operations throw StoreError at once. Sign-ups and score reports
// are confirmed with WAIT when the primary has replicas online: a write no
// replica holds within a second throws StoreError, so nothing acknowledged is
// lost with the primary. A primary with none online (after a failover, until
// the old primary is back as a replica) acknowledges on its own.
//
// Score reports can also go through a pipeline (PipelineOn, one per event
// loop of the server): every pipeline of the store shares one connection, on
// an event loop and thread of the store's own, carrying the commands of every
// report in flight on any loop, written together and answered in order, so
// no thread waits on Redis and each write carries many reports. Answers go
// to each report's own callback (the server's post it back to the report's loop). The report's script goes by its SHA1 (EVALSHA),
// the whole script only when Redis answers NOSCRIPT. The guarantees above hold
// there too: its connections are opened as the pool's are (the sentinels,
// ROLE, the run id), a broken connection or READONLY fails every report in
// flight on it at once and the next report opens a new one, and with replicas
// online one WAIT after each batch of reports confirms the whole batch.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "KnownTokens.h"
#include "ServicesStore.h"

struct redisContext;

namespace server {

/// Where a Redis server or sentinel listens.
struct RedisAddress {
  std::string host;
  int port = 0;
  std::string Text() const { return host + ":" + std::to_string(port); }
  bool operator==(const RedisAddress&) const = default;
};

/// The sentinels to ask, and the name under which they watch the primary.
struct RedisSentinels {
  std::vector<RedisAddress> sentinels;
  std::string master;
};

class RedisServicesStore : public ServicesStore {
 public:
  /// Connects to `host:port` and checks the server answers (throws StoreError
  /// when it does not). Up to `connections` connections are opened as worker
  /// threads need them; a connection that fails is dropped and reopened.
  RedisServicesStore(std::string host, int port, int connections, StoreLimits limits = {});
  /// Finds the primary named `sentinels.master` through the sentinels and
  /// checks it answers (throws StoreError when no primary is reachable);
  /// connections as above, each opened on the primary the sentinels name.
  RedisServicesStore(RedisSentinels sentinels, int connections, StoreLimits limits = {});
  ~RedisServicesStore() override;
  RedisServicesStore(const RedisServicesStore&) = delete;
  RedisServicesStore& operator=(const RedisServicesStore&) = delete;

  void AddPlayer(const PlayerRecord& player) override;
  std::optional<PlayerRecord> FindPlayer(const std::string& id) override;
  std::optional<std::string> TokenHash(const std::string& id) override;
  bool KnowsTokenHash(const std::string& id) override { return known_.Find(id).has_value(); }
  void RenamePlayer(const std::string& id, const std::string& name) override;
  bool DeletePlayer(const std::string& id) override;
  ScoreResult ReportScore(const std::string& board, const std::string& playerId, int64_t score,
                          const std::string& date) override;
  std::vector<BoardEntry> Top(const std::string& board, int n) override;
  std::optional<BoardEntry> Rank(const std::string& board, const std::string& playerId) override;
  bool AddEvents(const EventBatch& batch) override;
  StoreCounts Counts() override;
  std::unique_ptr<ScorePipeline> PipelineOn(boost::asio::io_context& io) override;

  /// Deletes every key of ours (tests start from an empty store).
  void Clear();
  /// A warning for the operator when this Redis keeps nothing across a
  /// restart (no append-only file and no save points) or only snapshots;
  /// empty when it writes an append-only file or when it cannot tell.
  std::string PersistenceWarning();

 private:
  class Connection;
  class Lease;
  class Pipe;
  class Hub;
  class Pipeline;
  RedisServicesStore(RedisAddress fixed, RedisSentinels sentinels, int connections, StoreLimits limits);
  bool UsesSentinels() const { return !sentinels_.sentinels.empty(); }
  /// A new connection to the primary (the fixed address, or the one the
  /// sentinels name); throws StoreError when none can be had.
  std::unique_ptr<Connection> Open();
  std::unique_ptr<Connection> Connect(const RedisAddress& address);
  /// Where one sentinel says the primary is; nothing (with `why`) when it
  /// cannot be asked or does not know.
  std::optional<RedisAddress> AskSentinel(const RedisAddress& sentinel, std::string& why);
  /// Notes the run id a new connection found; forgets every kept token
  /// hash when it is not the one seen before.
  void SawRunId(const std::string& runId, const RedisAddress& address);
  RedisAddress Primary();

  RedisAddress fixed_;         // with --redis
  RedisSentinels sentinels_;   // with --redis-sentinel (then fixed_ is unused)
  std::atomic<size_t> firstSentinel_{0};  // the one that answered last is asked first
  int capacity_;
  StoreLimits limits_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int open_ = 0;
  // Raised when a connection broke (with sentinels): older connections are dropped.
  std::atomic<uint64_t> generation_{0};
  KnownTokens known_;
  std::mutex runIdMutex_;  // orders forgetting against remembering
  std::string runId_;      // of the Redis the kept hashes came from
  RedisAddress primary_;   // the address last reached (guarded by runIdMutex_)
  std::string reportSha_;  // SCRIPT LOAD's answer for the report's script; empty: EVAL only
  std::mutex hubMutex_;
  std::weak_ptr<Hub> hub_;  // the pipelines' connections, while a pipeline is open
};

}  // namespace server
