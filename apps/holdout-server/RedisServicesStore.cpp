#include "RedisServicesStore.h"

#include <hiredis/hiredis.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <deque>
#include <thread>
#include <unordered_map>
#include <nlohmann/json.hpp>
#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange without it
// As in ServicesServer.cpp: every file sees the same Asio configuration.
#if defined(__clang__) && __cpp_impl_coroutine >= 201902 && !defined(BOOST_ASIO_HAS_CO_AWAIT)
#define BOOST_ASIO_HAS_CO_AWAIT 1
#endif
#include <boost/asio.hpp>

namespace server {
namespace {

const std::string kPrefix = "holdout:";
const std::string kNames = kPrefix + "players:name";
const std::string kTokens = kPrefix + "players:token";
const std::string kBoards = kPrefix + "boards";
const std::string kEventStream = kPrefix + "event-stream";
const std::string kOldEvents = kPrefix + "events";  // the list earlier servers wrote
constexpr const char* kBatchLifetimeSeconds = "604800";
constexpr timeval kConnectTimeout{1, 0};
constexpr timeval kCommandTimeout{2, 0};
// A sentinel is asked one short question; a silent one must not hold up the next.
constexpr timeval kSentinelTimeout{0, 500'000};
// How long a replica has to confirm a write (below the command timeout).
constexpr const char* kReplicaWaitMilliseconds = "1000";

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Connections the pipelines share (one: Redis reads more commands a call,
// and writes more replies, the fewer connections carry them).
constexpr size_t kPipes = 1;
// How often a pipeline's connection looks whether Redis still answers, and
// how long a command may wait for its reply (as the pool's command timeout).
constexpr auto kReplyCheck = std::chrono::milliseconds(250);
constexpr auto kReplyTimeout = std::chrono::seconds(2);
// Writes a pipeline's connection has out unanswered at most: what comes
// meanwhile waits for the replies, then goes out in one write, so the busier
// Redis is the more commands each of its reads finds.
constexpr int kWritesInFlight = 2;

std::string BoardKey(const std::string& board) { return kPrefix + "board:" + board; }

// Raises the best only when the report beats it, then ranks the best; nil,
// storing nothing, when Redis does not know the player (it lost its data).
// KEYS: board, board dates, boards set, token hashes. ARGV: player, score, date.
constexpr const char* kReportScript = R"lua(
if redis.call('HEXISTS', KEYS[4], ARGV[1]) == 0 then return false end
local best = redis.call('ZSCORE', KEYS[1], ARGV[1])
local score = tonumber(ARGV[2])
if (not best) or score > tonumber(best) then
  redis.call('ZADD', KEYS[1], score, ARGV[1])
  redis.call('HSET', KEYS[2], ARGV[1], ARGV[3])
  redis.call('SADD', KEYS[3], KEYS[1])
  best = score
else
  best = tonumber(best)
end
return {best, redis.call('ZCOUNT', KEYS[1], '(' .. best, '+inf') + 1}
)lua";

// KEYS: board. ARGV: player. Nil when the player has no score there.
constexpr const char* kRankScript = R"lua(
local best = redis.call('ZSCORE', KEYS[1], ARGV[1])
if not best then return false end
best = tonumber(best)
return {best, redis.call('ZCOUNT', KEYS[1], '(' .. best, '+inf') + 1}
)lua";

// Stores a batch unless its marker exists, trimming the stream to about its
// length; -1, storing nothing, when Redis does not know the player.
// KEYS: event stream, batch marker, token hashes. ARGV: player, batch id (may
// be empty), marker lifetime, stream length, then one JSON line per event.
constexpr const char* kEventsScript = R"lua(
if redis.call('HEXISTS', KEYS[3], ARGV[1]) == 0 then return -1 end
if ARGV[2] ~= '' then
  if not redis.call('SET', KEYS[2], '1', 'NX', 'EX', ARGV[3]) then return 0 end
end
for i = 5, #ARGV do
  redis.call('XADD', KEYS[1], 'MAXLEN', '~', ARGV[4], '*', 'event', ARGV[i])
end
return 1
)lua";

// The value of `field` in INFO's "field:value" lines, or empty.
std::string InfoField(const std::string& info, const std::string& field) {
  size_t at = info.find(field + ":");
  while (at != std::string::npos && at != 0 && info[at - 1] != '\n') at = info.find(field + ":", at + 1);
  if (at == std::string::npos) return {};
  size_t begin = at + field.size() + 1, end = info.find_first_of("\r\n", begin);
  return info.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

struct ReplyDeleter {
  void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;
using Command = std::vector<std::string>;

// Nil gives an empty string, so a caller that must tell absent from empty checks the reply type
// first.
std::string Text(const redisReply* reply) {
  return reply && (reply->type == REDIS_REPLY_STRING || reply->type == REDIS_REPLY_STATUS)
             ? std::string(reply->str, reply->len)
             : std::string();
}

// The whole text has to parse: "1500" gives 1500, while "1.5" stops at the dot and throws instead
// of being cut to 1.
int64_t Integer(const redisReply* reply) {
  if (reply && reply->type == REDIS_REPLY_INTEGER) return reply->integer;
  int64_t value = 0;
  if (reply && reply->type == REDIS_REPLY_STRING) {  // sorted-set scores come back as text
    auto [end, ec] = std::from_chars(reply->str, reply->str + reply->len, value);
    if (ec == std::errc() && end == reply->str + reply->len) return value;
  }
  throw StoreError("redis: expected a whole number");
}

// Appends one argument in Redis's wire format (a bulk string).
void AppendArgument(std::string& out, std::string_view argument) {
  out += '$';
  out += std::to_string(argument.size());
  out += "\r\n";
  out.append(argument);
  out += "\r\n";
}

// A whole command in Redis's wire format.
std::string Formatted(std::initializer_list<std::string_view> command) {
  std::string out = "*" + std::to_string(command.size()) + "\r\n";
  for (std::string_view argument : command) AppendArgument(out, argument);
  return out;
}

// The report script's answer: nil when Redis does not know the player.
ScoreResult ReportResult(const redisReply* r) {
  if (r->type == REDIS_REPLY_NIL) throw StoreError("redis: a score for a player redis does not know (data lost?)");
  if (r->type != REDIS_REPLY_ARRAY || r->elements != 2) throw StoreError("redis: unexpected report reply");
  return ScoreResult{Integer(r->element[0]), Integer(r->element[1])};
}

Command Eval(const char* script, std::initializer_list<std::string> keys) {
  Command c{"EVAL", script, std::to_string(keys.size())};
  c.insert(c.end(), keys);
  return c;
}

// ROLE's answer: "master", its offset and one entry per replica online.
bool IsPrimary(const redisReply* role) {
  return role && role->type == REDIS_REPLY_ARRAY && role->elements >= 1 && Text(role->element[0]) == "master";
}

size_t OnlineReplicas(const redisReply* role) {
  if (!IsPrimary(role) || role->elements < 3 || role->element[2]->type != REDIS_REPLY_ARRAY) return 0;
  return role->element[2]->elements;
}

// Deletes the keys matching a SCAN pattern, a page at a time, so Redis is
// never held for the whole of it. `connection` is a store's lease.
template <typename StoreLease>
void DeleteKeysMatching(StoreLease& connection, const std::string& pattern) {
  std::string cursor = "0";
  do {
    Reply page = connection->Run({"SCAN", cursor, "MATCH", pattern, "COUNT", "1000"});
    if (page->type != REDIS_REPLY_ARRAY || page->elements != 2) throw StoreError("redis: unexpected SCAN reply");
    cursor = Text(page->element[0]);
    Command del{"DEL"};
    for (size_t i = 0; i < page->element[1]->elements; ++i) del.push_back(Text(page->element[1]->element[i]));
    if (del.size() > 1) connection->Run(del);
  } while (cursor != "0");
}

}  // namespace

// One connection. Commands go out as argument vectors, pipelined; any fault,
// and a READONLY answer (the server is no longer the primary), marks the
// connection broken so its lease drops it instead of reusing it.
class RedisServicesStore::Connection {
 public:
  Connection(redisContext* context, uint64_t generation) : context_(context), generation_(generation) {}
  ~Connection() { redisFree(context_); }
  bool Broken() const { return broken_; }
  uint64_t Generation() const { return generation_; }
  /// The run id of the Redis this connection reached (read once it opened).
  const std::string& RunId() const { return runId_; }
  void SetRunId(std::string runId) { runId_ = std::move(runId); }
  /// Writes are confirmed by a replica (with sentinels) when there are any.
  void ConfirmWrites() { confirmWrites_ = true; }
  bool ConfirmsWrites() const { return confirmWrites_; }
  int Fd() const { return context_->fd; }

  std::vector<Reply> Pipeline(const std::vector<Command>& commands) {
    for (const Command& command : commands) {
      std::vector<const char*> argv;
      std::vector<size_t> lengths;
      for (const std::string& arg : command) argv.push_back(arg.data()), lengths.push_back(arg.size());
      if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK)
        Fail();
    }
    std::vector<Reply> replies;
    for (size_t i = 0; i < commands.size(); ++i) {
      void* reply = nullptr;
      if (redisGetReply(context_, &reply) != REDIS_OK || !reply) Fail();
      replies.emplace_back(static_cast<redisReply*>(reply));
    }
    for (const Reply& reply : replies) {
      if (reply->type != REDIS_REPLY_ERROR) continue;
      std::string error(reply->str, reply->len);
      if (error.rfind("READONLY", 0) == 0) broken_ = true;
      throw StoreError("redis: " + error);
    }
    return replies;
  }
  Reply Run(const Command& command) { return std::move(Pipeline({command}).front()); }

  /// Pipeline, and then, when writes are confirmed and the primary has
  /// replicas online, WAIT until one holds them; throws StoreError, the
  /// write unacknowledged, when none confirms it in time.
  std::vector<Reply> Replicated(std::vector<Command> commands) {
    if (!confirmWrites_) return Pipeline(commands);
    commands.push_back({"ROLE"});
    std::vector<Reply> replies = Pipeline(commands);
    Reply role = std::move(replies.back());
    replies.pop_back();
    if (!IsPrimary(role.get())) {
      broken_ = true;
      throw StoreError("redis: the server is no longer the primary");
    }
    if (OnlineReplicas(role.get()) > 0 && Integer(Run({"WAIT", "1", kReplicaWaitMilliseconds}).get()) < 1)
      throw StoreError("redis: no replica confirmed the write in time");
    return replies;
  }

 private:
  [[noreturn]] void Fail() {
    broken_ = true;
    throw StoreError(std::string("redis: ") + (context_->err ? context_->errstr : "no reply"));
  }
  redisContext* context_;
  uint64_t generation_;
  bool broken_ = false;
  bool confirmWrites_ = false;
  std::string runId_;
};

// A connection borrowed from the pool for one operation.
class RedisServicesStore::Lease {
 public:
  explicit Lease(RedisServicesStore& store) : store_(store) {
    std::unique_lock lock(store.mutex_);
    store.returned_.wait(lock, [&] { return !store.idle_.empty() || store.open_ < store.capacity_; });
    while (!store.idle_.empty()) {
      std::unique_ptr<Connection> idle = std::move(store.idle_.back());
      store.idle_.pop_back();
      if (idle->Generation() == store.generation_) {
        connection_ = std::move(idle);
        return;
      }
      --store.open_;  // opened before another connection broke: may lead to a primary gone
    }
    ++store.open_;
    lock.unlock();
    try {
      connection_ = store.Open();
    } catch (...) {
      Release();
      throw;
    }
  }
  ~Lease() { Release(); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  Connection* operator->() { return connection_.get(); }

 private:
  void Release() {
    std::lock_guard lock(store_.mutex_);
    if (connection_ && !connection_->Broken()) {
      store_.idle_.push_back(std::move(connection_));
    } else {
      --store_.open_;
      // With sentinels a broken connection may mean a failover: the others
      // are dropped too, and the next ones ask the sentinels again.
      if (connection_ && store_.UsesSentinels()) ++store_.generation_;
    }
    connection_.reset();
    store_.returned_.notify_one();
  }
  RedisServicesStore& store_;
  std::unique_ptr<Connection> connection_;
};

// One connection of the pipelines, on the hub's event loop. Every report
// sent while a write is under way, or while two writes wait for their
// replies, joins the next write, so Redis reads many commands a call;
// replies come back in the order the commands went out and are matched to
// them by a queue. Everything here is guarded by one mutex
// (the socket, the reader, the queue); callers are answered after it is let go.
class RedisServicesStore::Pipe {
 public:
  /// Called once per report: its reply, or why there is none.
  using Answered = std::function<void(Reply reply, std::string fault)>;

  Pipe(RedisServicesStore& store, asio::io_context& io) : store_(store), io_(io), timer_(io) {}
  ~Pipe() {
    Close();
    {
      std::lock_guard lock(connectorMutex_);
      if (connector_.joinable()) connector_.join();
    }
    if (reader_) redisReaderFree(reader_);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  /// Sends the report script with `tail` (its key count, keys and arguments,
  /// `argc` arguments with the script's two first), opening the connection
  /// first when there is none.
  void Send(std::string tail, int argc, Answered done) {
    std::vector<Outcome> finished;
    bool connect = false;
    {
      std::lock_guard lock(mutex_);
      if (closed_) {
        finished.push_back({std::move(done), nullptr, "redis: the server is stopping"});
      } else {
        // Another connection broke (with sentinels): this one may lead to a primary gone too.
        if (state_ == State::Up && generation_ != store_.generation_.load())
          Break("redis: another connection broke; reconnecting", finished);
        Waiting report{Waiting::Kind::Report};
        report.done = std::move(done);
        report.tail = std::move(tail);
        report.argc = argc;
        report.evalOnly = store_.reportSha_.empty();
        Queue(std::move(report));
        if (state_ == State::Down) {
          state_ = State::Connecting;
          connect = true;
        } else if (state_ == State::Up && !flushPosted_ && !writing_ && writesUnanswered_ < kWritesInFlight) {
          // Written after the reports the loop has in hand now: they go out
          // together. (Otherwise the end of a write or a reply writes them.)
          flushPosted_ = true;
          asio::post(io_, [this, epoch = epoch_] {
            std::vector<Outcome> flushed;
            {
              std::lock_guard lock(mutex_);
              if (epoch != epoch_) return;
              flushPosted_ = false;
              if (state_ == State::Up) Flush();
              TakePending(flushed);
            }
            Finish(flushed);
          });
        }
      }
    }
    Finish(finished);
    if (connect) {
      // Opening may wait for the connect and command timeouts: not on the loop.
      std::lock_guard lock(connectorMutex_);
      if (connector_.joinable()) connector_.join();  // the last one has ended: the pipe was down
      connector_ = std::thread([this] { Connect(); });
    }
  }

  /// Fails everything in flight and closes; later reports fail at once.
  void Close() {
    std::vector<Outcome> finished;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      Break("redis: the server is stopping", finished);
    }
    Finish(finished);
  }

 private:
  struct Waiting {
    enum class Kind { Report, Role, Wait };
    explicit Waiting(Kind k) : kind(k) {}
    Kind kind;
    Answered done;                // a report's
    std::string tail;             // a report's arguments after the script
    int argc = 0;
    bool evalOnly = false;        // send the whole script (NOSCRIPT came back, or no SHA1)
    Reply reply;                  // a report read, until its batch is confirmed
    std::vector<Waiting> held;    // a WAIT's: the reports it confirms
    bool endsWrite = false;       // the last command of its write
  };
  struct Outcome {
    Answered done;
    Reply reply;
    std::string fault;
  };
  enum class State { Down, Connecting, Up };

  static void Finish(std::vector<Outcome>& finished) {
    for (Outcome& o : finished) o.done(std::move(o.reply), std::move(o.fault));
  }

  // Appends a report's command to what goes out next.
  void Queue(Waiting report) {
    const std::string& script = report.evalOnly ? std::string(kReportScript) : store_.reportSha_;
    out_ += "*" + std::to_string(report.argc) + "\r\n";
    AppendArgument(out_, report.evalOnly ? "EVAL" : "EVALSHA");
    AppendArgument(out_, script);
    out_ += report.tail;
    if (queue_.empty()) lastProgress_ = std::chrono::steady_clock::now();
    queue_.push_back(std::move(report));
    reportsSinceRole_ = true;
  }

  // Opens the connection as the pool does (blocking, without the lock),
  // then hands its socket to the event loop.
  void Connect() {
    std::unique_ptr<Connection> connection;
    std::string fault;
    try {
      connection = store_.Open();
    } catch (const StoreError& e) {
      fault = e.what();
    }
    std::vector<Outcome> finished;
    {
      std::lock_guard lock(mutex_);
      state_ = State::Down;
      if (closed_) fault = "redis: the server is stopping";
      int fd = fault.empty() ? ::dup(connection->Fd()) : -1;
      if (fault.empty() && fd < 0) fault = "redis: cannot take over the connection";
      if (fault.empty()) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        boost::system::error_code ec;
        socket_.emplace(io_);
        socket_->assign(address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
        if (ec) {
          ::close(fd);
          socket_.reset();
          fault = "redis: " + ec.message();
        } else {
          socket_->set_option(tcp::no_delay(true), ec);
          socket_->non_blocking(true, ec);
        }
      }
      if (!fault.empty()) {
        FailAll(fault, finished);
      } else {
        confirmWrites_ = connection->ConfirmsWrites();
        generation_ = connection->Generation();
        if (reader_) redisReaderFree(reader_);
        reader_ = redisReaderCreate();
        ++epoch_;
        state_ = State::Up;
        lastProgress_ = std::chrono::steady_clock::now();
        Read();
        Flush();
        TakePending(finished);
        Tick();
      }
    }
    Finish(finished);
  }

  // Writes what has queued up at once, unless a write is under way (its end
  // writes what came meanwhile); what the socket does not take at once is
  // written when it can.
  void Flush() {
    if (writing_ || out_.empty() || writesUnanswered_ >= kWritesInFlight) return;
    if (confirmWrites_ && reportsSinceRole_) {
      // ROLE after a batch of reports: whether a WAIT must confirm them.
      out_ += Formatted({"ROLE"});
      queue_.push_back(Waiting{Waiting::Kind::Role});
      reportsSinceRole_ = false;
    }
    // out_ holds the commands at the end of the queue: its last is this write's.
    queue_.back().endsWrite = true;
    ++writesUnanswered_;
    boost::system::error_code ec;
    size_t n = socket_->write_some(asio::buffer(out_), ec);
    if (ec && ec != asio::error::would_block && ec != asio::error::try_again) {
      std::vector<Outcome> lost;
      Break("redis: " + ec.message(), lost);
      // Answered by the caller's Finish: Flush runs with the lock held.
      for (Outcome& o : lost) pending_.push_back(std::move(o));
      return;
    }
    if (ec) n = 0;
    if (n == out_.size()) {
      out_.clear();
      return;
    }
    written_.assign(out_, n);
    out_.clear();
    writing_ = true;
    asio::async_write(*socket_, asio::buffer(written_), [this, epoch = epoch_](boost::system::error_code ec, size_t) {
      std::vector<Outcome> finished;
      {
        std::lock_guard lock(mutex_);
        if (epoch != epoch_) return;
        writing_ = false;
        if (ec)
          Break("redis: " + ec.message(), finished);
        else
          Flush();
        TakePending(finished);
      }
      Finish(finished);
    });
  }

  void TakePending(std::vector<Outcome>& finished) {
    for (Outcome& o : pending_) finished.push_back(std::move(o));
    pending_.clear();
  }

  void Read() {
    socket_->async_read_some(asio::buffer(input_), [this, epoch = epoch_](boost::system::error_code ec, size_t n) {
      std::vector<Outcome> finished;
      {
        std::lock_guard lock(mutex_);
        if (epoch != epoch_) return;
        if (ec) {
          Break("redis: " + (ec == asio::error::eof ? std::string("the connection closed") : ec.message()), finished);
        } else {
          lastProgress_ = std::chrono::steady_clock::now();
          redisReaderFeed(reader_, input_.data(), n);
          // At most one reply a byte read: the loop ends.
          for (size_t i = 0; i <= n && state_ == State::Up; ++i) {
            void* reply = nullptr;
            if (redisReaderGetReply(reader_, &reply) != REDIS_OK) {
              Break("redis: unreadable reply", finished);
              break;
            }
            if (!reply) break;
            Answer(Reply(static_cast<redisReply*>(reply)), finished);
          }
          if (state_ == State::Up) Flush();
          TakePending(finished);
          if (state_ == State::Up) Read();
        }
      }
      Finish(finished);
    });
  }

  // Matches a reply to the oldest command without one.
  void Answer(Reply reply, std::vector<Outcome>& finished) {
    if (queue_.empty()) return Break("redis: a reply to no command", finished);
    Waiting w = std::move(queue_.front());
    queue_.pop_front();
    if (w.endsWrite) {
      --writesUnanswered_;  // the caller writes what waited
      w.endsWrite = false;
    }
    switch (w.kind) {
      case Waiting::Kind::Report: {
        if (reply->type == REDIS_REPLY_ERROR) {
          std::string error(reply->str, reply->len);
          if (error.rfind("NOSCRIPT", 0) == 0 && !w.evalOnly) {
            // This Redis does not have the script (restarted, failed over,
            // flushed): the whole script, which Redis then keeps.
            w.evalOnly = true;
            return Queue(std::move(w));
          }
          finished.push_back({std::move(w.done), nullptr, "redis: " + error});
          if (error.rfind("READONLY", 0) == 0) Break("redis: " + error, finished);
          return;
        }
        w.reply = std::move(reply);
        if (confirmWrites_)
          unconfirmed_.push_back(std::move(w));
        else
          finished.push_back({std::move(w.done), std::move(w.reply), {}});
        return;
      }
      case Waiting::Kind::Role: {
        if (!IsPrimary(reply.get())) return Break("redis: the server is no longer the primary", finished);
        if (OnlineReplicas(reply.get()) == 0) {
          for (Waiting& u : unconfirmed_) finished.push_back({std::move(u.done), std::move(u.reply), {}});
          unconfirmed_.clear();
          return;
        }
        // One WAIT covers every write this connection sent before it.
        Waiting wait{Waiting::Kind::Wait};
        wait.held = std::move(unconfirmed_);
        unconfirmed_.clear();
        out_ += Formatted({"WAIT", "1", kReplicaWaitMilliseconds});
        queue_.push_back(std::move(wait));
        return;
      }
      case Waiting::Kind::Wait: {
        const bool confirmed = reply->type == REDIS_REPLY_INTEGER && reply->integer >= 1;
        for (Waiting& h : w.held)
          finished.push_back({std::move(h.done), confirmed ? std::move(h.reply) : nullptr,
                              confirmed ? std::string() : "redis: no replica confirmed the write in time"});
        return;
      }
    }
  }

  // A reply overdue: Redis is stuck or gone without closing.
  void Tick() {
    timer_.expires_after(kReplyCheck);
    timer_.async_wait([this, epoch = epoch_](boost::system::error_code ec) {
      std::vector<Outcome> finished;
      {
        std::lock_guard lock(mutex_);
        if (ec || epoch != epoch_ || state_ != State::Up) return;
        if (!queue_.empty() && std::chrono::steady_clock::now() - lastProgress_ > kReplyTimeout)
          Break("redis: no reply in time", finished);
        else
          Tick();
      }
      Finish(finished);
    });
  }

  // Drops the connection: every report in flight or queued fails.
  void Break(const std::string& why, std::vector<Outcome>& finished) {
    const bool wasUp = state_ == State::Up;
    if (socket_) {
      boost::system::error_code ignored;
      socket_->close(ignored);
      socket_.reset();
    }
    timer_.cancel();
    ++epoch_;
    writing_ = false;
    flushPosted_ = false;
    if (state_ != State::Connecting) state_ = State::Down;  // a connect under way ends on its own
    FailAll(why, finished);
    if (wasUp && !closed_) {
      std::fprintf(stderr, "holdout-server: %s\n", why.c_str());
      if (store_.UsesSentinels()) ++store_.generation_;
    }
  }

  void FailAll(const std::string& why, std::vector<Outcome>& finished) {
    auto fail = [&](Waiting& w) {
      if (w.done) finished.push_back({std::move(w.done), nullptr, why});
      for (Waiting& h : w.held) finished.push_back({std::move(h.done), nullptr, why});
    };
    for (Waiting& w : unconfirmed_) fail(w);
    for (Waiting& w : queue_) fail(w);
    unconfirmed_.clear();
    queue_.clear();
    out_.clear();
    reportsSinceRole_ = false;
    writesUnanswered_ = 0;
  }

  RedisServicesStore& store_;
  asio::io_context& io_;
  std::mutex mutex_;
  State state_ = State::Down;
  bool closed_ = false;
  std::optional<tcp::socket> socket_;
  asio::steady_timer timer_;
  uint64_t epoch_ = 0;       // raised with each connection: older completions are ignored
  uint64_t generation_ = 0;  // the store's, when this connection opened
  bool confirmWrites_ = false;
  redisReader* reader_ = nullptr;
  std::array<char, 16384> input_;
  std::string out_;      // commands not yet written
  std::string written_;  // commands being written
  bool writing_ = false;
  int writesUnanswered_ = 0;  // writes whose last reply has not come
  bool flushPosted_ = false;  // a Flush is on its way through the loop
  bool reportsSinceRole_ = false;
  std::deque<Waiting> queue_;        // one per command written or queued, in order
  std::vector<Waiting> unconfirmed_; // reports read, before their batch's ROLE
  std::vector<Outcome> pending_;     // failed inside Flush, answered by its caller
  std::chrono::steady_clock::time_point lastProgress_;
  std::mutex connectorMutex_;  // orders the starts and joins of the connector
  std::thread connector_;      // the last connection's opening
};

// The pipelines' connections, on an event loop and a thread of their own
// shared by every pipeline of the store (one per serving loop): the reports
// of all loops go out on the same few connections, so each write carries
// many and Redis spends less a report. Gone with the last pipeline.
class RedisServicesStore::Hub {
 public:
  explicit Hub(RedisServicesStore& store) : work_(asio::make_work_guard(io_)) {
    for (size_t i = 0; i < kPipes; ++i) pipes_.push_back(std::make_unique<Pipe>(store, io_));
    thread_ = std::thread([this] { io_.run(); });
  }
  ~Hub() {
    // Closed, the connections leave the loop no work, and its thread ends.
    for (auto& pipe : pipes_) pipe->Close();
    work_.reset();
    thread_.join();
    pipes_.clear();
  }
  Hub(const Hub&) = delete;
  Hub& operator=(const Hub&) = delete;
  Pipe& Next() { return *pipes_[next_.fetch_add(1, std::memory_order_relaxed) % pipes_.size()]; }

 private:
  asio::io_context io_{1};
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::vector<std::unique_ptr<Pipe>> pipes_;
  std::atomic<size_t> next_{0};
  std::thread thread_;
};

// One serving loop's way into the hub. It keeps its own reports in flight,
// so that closing it fails those at once whatever the other loops' do (a
// reply that comes after is dropped), and answers them on its loop: the
// replies the hub read together are handed over with one post, not one each.
class RedisServicesStore::Pipeline : public ScorePipeline {
 public:
  Pipeline(std::shared_ptr<Hub> hub, asio::io_context& io)
      : hub_(std::move(hub)), inFlight_(std::make_shared<InFlight>(io)) {}
  void ReportScore(const std::string& board, const std::string& playerId, int64_t score, const std::string& date,
                   Done done) override {
    uint64_t id = 0;
    bool closed = false;
    {
      std::lock_guard lock(inFlight_->mutex);
      closed = inFlight_->closed;
      if (!closed) {
        id = inFlight_->next++;
        inFlight_->waiting.emplace(id, std::move(done));
      }
    }
    if (closed) return done(std::make_exception_ptr(StoreError("redis: the server is stopping")), ScoreResult{});
    const std::string key = BoardKey(board), dates = key + ":date", points = std::to_string(score);
    std::string tail;
    for (std::string_view argument : {std::string_view("4"), std::string_view(key), std::string_view(dates),
                                      std::string_view(kBoards), std::string_view(kTokens),
                                      std::string_view(playerId), std::string_view(points), std::string_view(date)})
      AppendArgument(tail, argument);
    // Holds the reports, not the hub: the last pipeline, not a reply, ends the hub.
    hub_->Next().Send(std::move(tail), 10, [inFlight = inFlight_, id](Reply reply, std::string fault) {
      ScoreResult result;
      std::exception_ptr error;
      try {
        if (!fault.empty()) throw StoreError(fault);
        result = ReportResult(reply.get());
      } catch (const StoreError&) {
        error = std::current_exception();
      }
      std::lock_guard lock(inFlight->mutex);
      auto it = inFlight->waiting.find(id);
      if (it == inFlight->waiting.end()) return;  // closed meanwhile: already failed
      inFlight->ready.push_back({std::move(it->second), error, result});
      inFlight->waiting.erase(it);
      // Posted under the lock: once Close has it, nothing is posted to the loop.
      if (!std::exchange(inFlight->answerPosted, true))
        asio::post(inFlight->io, [inFlight] {
          std::vector<Ready> ready;
          {
            std::lock_guard lock(inFlight->mutex);
            ready.swap(inFlight->ready);
            inFlight->answerPosted = false;
          }
          for (Ready& r : ready) r.done(r.fault, r.result);
        });
    });
  }
  void Close() override {
    std::vector<Done> failed;
    {
      std::lock_guard lock(inFlight_->mutex);
      inFlight_->closed = true;
      for (auto& [id, done] : inFlight_->waiting) failed.push_back(std::move(done));
      inFlight_->waiting.clear();
    }
    for (Done& done : failed) done(std::make_exception_ptr(StoreError("redis: the server is stopping")), ScoreResult{});
  }

 private:
  struct Ready {
    Done done;
    std::exception_ptr fault;
    ScoreResult result;
  };
  struct InFlight {
    explicit InFlight(asio::io_context& loop) : io(loop) {}
    asio::io_context& io;  // the loop the answers are run on
    std::mutex mutex;
    bool closed = false;
    uint64_t next = 0;
    std::unordered_map<uint64_t, Done> waiting;  // sent, not answered
    std::vector<Ready> ready;                    // answered, not yet handed over
    bool answerPosted = false;
  };
  std::shared_ptr<Hub> hub_;
  std::shared_ptr<InFlight> inFlight_;
};

std::unique_ptr<ScorePipeline> RedisServicesStore::PipelineOn(boost::asio::io_context& io) {
  std::lock_guard lock(hubMutex_);
  std::shared_ptr<Hub> hub = hub_.lock();
  if (!hub) hub_ = hub = std::make_shared<Hub>(*this);
  return std::make_unique<Pipeline>(std::move(hub), io);
}

RedisServicesStore::RedisServicesStore(std::string host, int port, int connections, StoreLimits limits)
    : RedisServicesStore(RedisAddress{std::move(host), port}, RedisSentinels{}, connections, limits) {}

RedisServicesStore::RedisServicesStore(RedisSentinels sentinels, int connections, StoreLimits limits)
    : RedisServicesStore(RedisAddress{}, std::move(sentinels), connections, limits) {}

RedisServicesStore::RedisServicesStore(RedisAddress fixed, RedisSentinels sentinels, int connections,
                                       StoreLimits limits)
    : fixed_(std::move(fixed)), sentinels_(std::move(sentinels)), capacity_(std::max(1, connections)), limits_(limits) {
  limits_.eventsMax = std::max<int64_t>(1, limits_.eventsMax);
  primary_ = fixed_;
  Reply pong = Lease(*this)->Run({"PING"});
  if (Text(pong.get()) != "PONG") throw StoreError("redis at " + Primary().Text() + " did not answer PING");
  try {
    reportSha_ = Text(Lease(*this)->Run({"SCRIPT", "LOAD", kReportScript}).get());
  } catch (const StoreError&) {
    // SCRIPT may be renamed away: the pipeline then sends the whole script.
  }
}

// Defined here because idle_ holds unique_ptrs to Connection, which the header only declares.
RedisServicesStore::~RedisServicesStore() = default;

std::unique_ptr<RedisServicesStore::Connection> RedisServicesStore::Open() {
  if (!UsesSentinels()) {
    std::unique_ptr<Connection> connection = Connect(fixed_);
    SawRunId(connection->RunId(), fixed_);
    return connection;
  }
  // Each sentinel in turn, from the one that answered last: a sentinel that
  // is down, or has not yet seen a failover, is passed over.
  const size_t count = sentinels_.sentinels.size(), first = firstSentinel_.load();
  std::string why = "no sentinel answered";
  for (size_t tried = 0; tried < count; ++tried) {
    const size_t index = (first + tried) % count;
    std::optional<RedisAddress> primary = AskSentinel(sentinels_.sentinels[index], why);
    if (!primary) continue;
    try {
      std::unique_ptr<Connection> connection = Connect(*primary);
      if (!IsPrimary(connection->Run({"ROLE"}).get())) {
        why = primary->Text() + " is not a primary (yet)";
        continue;
      }
      firstSentinel_ = index;
      connection->ConfirmWrites();
      SawRunId(connection->RunId(), *primary);
      return connection;
    } catch (const StoreError& e) {
      why = e.what();
    }
  }
  throw StoreError("redis: no primary '" + sentinels_.master + "' reachable through the sentinels (" + why + ")");
}

std::unique_ptr<RedisServicesStore::Connection> RedisServicesStore::Connect(const RedisAddress& address) {
  // Read before connecting: a break meanwhile leaves this connection stale too.
  uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = generation_;
  }
  redisContext* context = redisConnectWithTimeout(address.host.c_str(), address.port, kConnectTimeout);
  if (!context) throw StoreError("redis: out of memory");
  auto connection = std::make_unique<Connection>(context, generation);
  if (context->err) throw StoreError("redis at " + address.Text() + ": " + context->errstr);
  if (redisSetTimeout(context, kCommandTimeout) != REDIS_OK) throw StoreError("redis: cannot set the timeout");
  std::string runId = InfoField(Text(connection->Run({"INFO", "server"}).get()), "run_id");
  if (runId.empty()) throw StoreError("redis at " + address.Text() + " gave no run id");
  connection->SetRunId(runId);
  return connection;
}

std::optional<RedisAddress> RedisServicesStore::AskSentinel(const RedisAddress& sentinel, std::string& why) {
  redisContext* context = redisConnectWithTimeout(sentinel.host.c_str(), sentinel.port, kSentinelTimeout);
  if (!context) {
    why = "out of memory";
    return std::nullopt;
  }
  Connection connection(context, 0);
  if (context->err) {
    why = "sentinel " + sentinel.Text() + ": " + context->errstr;
    return std::nullopt;
  }
  try {
    if (redisSetTimeout(context, kSentinelTimeout) != REDIS_OK) throw StoreError("cannot set the timeout");
    Reply r = connection.Run({"SENTINEL", "get-master-addr-by-name", sentinels_.master});
    int port = 0;
    if (r->type == REDIS_REPLY_ARRAY && r->elements == 2) {
      std::string text = Text(r->element[1]);
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
      if (ec == std::errc() && end == text.data() + text.size() && port > 0 && port <= 65535)
        return RedisAddress{Text(r->element[0]), port};
    }
    why = "sentinel " + sentinel.Text() + " knows no primary '" + sentinels_.master + "'";
  } catch (const StoreError& e) {
    why = "sentinel " + sentinel.Text() + ": " + e.what();
  }
  return std::nullopt;
}

void RedisServicesStore::SawRunId(const std::string& runId, const RedisAddress& address) {
  std::lock_guard lock(runIdMutex_);
  if (!(address == primary_)) {
    if (UsesSentinels())
      std::fprintf(stderr, "holdout-server: redis primary '%s' is at %s\n", sentinels_.master.c_str(),
                   address.Text().c_str());
    primary_ = address;
  }
  if (runId == runId_) return;
  if (!runId_.empty()) {
    // A restart may have lost data, and so may a failover: the promoted
    // replica lacks what had not reached it. Hashes are read again as needed.
    known_.Clear();
    std::fprintf(stderr,
                 "holdout-server: redis at %s is not the one before (new run id: restarted or failed over); "
                 "forgetting the token hashes kept in memory\n",
                 address.Text().c_str());
  }
  runId_ = runId;
}

RedisAddress RedisServicesStore::Primary() {
  std::lock_guard lock(runIdMutex_);
  return primary_;
}

std::string RedisServicesStore::PersistenceWarning() {
  std::vector<Reply> replies;
  try {
    replies = Lease(*this)->Pipeline(
        {{"CONFIG", "GET", "appendonly"}, {"CONFIG", "GET", "appendfsync"}, {"CONFIG", "GET", "save"}});
  } catch (const StoreError&) {
    return {};  // CONFIG is often renamed away on managed servers: nothing to tell
  }
  auto value = [&](size_t i) {
    const redisReply* r = replies[i].get();
    return r->type == REDIS_REPLY_ARRAY && r->elements == 2 ? Text(r->element[1]) : std::string("?");
  };
  std::string appendOnly = value(0), fsync = value(1), save = value(2);
  if (appendOnly == "?" || fsync == "?" || save == "?") return {};
  std::string where = "the redis at " + Primary().Text();
  const std::string advice = "; run it with --appendonly yes --appendfsync everysec";
  if (appendOnly == "yes" && fsync != "no") return {};
  if (appendOnly == "yes")
    return where + " writes its append-only file without fsync: a power cut may lose recent scores" + advice;
  if (save.find_first_not_of(' ') == std::string::npos)
    return where + " persists nothing (no append-only file, no save points): a restart loses every player and score" +
           advice;
  return where + " keeps only snapshots (save " + save + "): a restart loses what came after the last one" + advice;
}

void RedisServicesStore::AddPlayer(const PlayerRecord& player) {
  Lease(*this)->Replicated({{"HSET", kNames, player.id, player.name}, {"HSET", kTokens, player.id, player.tokenHash}});
}

std::optional<PlayerRecord> RedisServicesStore::FindPlayer(const std::string& id) {
  auto replies = Lease(*this)->Pipeline({{"HGET", kNames, id}, {"HGET", kTokens, id}});
  // The two hashes are written by separate commands, so a player with just one of them counts as
  // absent.
  if (replies[0]->type != REDIS_REPLY_STRING || replies[1]->type != REDIS_REPLY_STRING) return std::nullopt;
  return PlayerRecord{id, Text(replies[0].get()), Text(replies[1].get())};
}

std::optional<std::string> RedisServicesStore::TokenHash(const std::string& id) {
  if (std::optional<std::string> hash = known_.Find(id)) return hash;
  Lease connection(*this);
  Reply r = connection->Run({"HGET", kTokens, id});
  if (r->type != REDIS_REPLY_STRING) return std::nullopt;
  std::string hash = Text(r.get());
  {
    // Kept only when it came from the Redis the other kept hashes came from.
    std::lock_guard lock(runIdMutex_);
    if (connection->RunId() == runId_) known_.Remember(id, hash);
  }
  return hash;
}

void RedisServicesStore::RenamePlayer(const std::string& id, const std::string& name) {
  Lease(*this)->Run({"HSET", kNames, id, name});
}

bool RedisServicesStore::DeletePlayer(const std::string& id) {
  Lease connection(*this);
  // The token goes first: the report and events scripts refuse a player
  // without one, so nothing of the player is stored again meanwhile.
  Reply token = connection->Run({"HDEL", kTokens, id});
  known_.Forget(id);
  const bool existed = Integer(token.get()) > 0;
  connection->Run({"HDEL", kNames, id});
  Reply boards = connection->Run({"SMEMBERS", kBoards});
  std::vector<Command> scores;
  for (size_t i = 0; boards->type == REDIS_REPLY_ARRAY && i < boards->elements; ++i) {
    const std::string board = Text(boards->element[i]);
    scores.push_back({"ZREM", board, id});
    scores.push_back({"HDEL", board + ":date", id});
  }
  if (!scores.empty()) connection->Pipeline(scores);
  // Batch markers, by their key's pattern (the id is hex: no pattern characters).
  DeleteKeysMatching(connection, kPrefix + "batch:" + id + ":*");
  // Events: the stream (and the list earlier servers wrote) read a page at a
  // time, so Redis is never held for the whole of it.
  const std::string mark = "\"player\":\"" + id + "\"";
  for (std::string from = "-";;) {
    Reply page = connection->Run({"XRANGE", kEventStream, from, "+", "COUNT", "1000"});
    if (page->type != REDIS_REPLY_ARRAY || page->elements == 0) break;
    Command del{"XDEL", kEventStream};
    for (size_t i = 0; i < page->elements; ++i) {
      const redisReply* entry = page->element[i];
      if (entry->type != REDIS_REPLY_ARRAY || entry->elements != 2) continue;
      const redisReply* fields = entry->element[1];
      for (size_t f = 1; fields->type == REDIS_REPLY_ARRAY && f < fields->elements; f += 2)
        if (Text(fields->element[f]).find(mark) != std::string::npos) del.push_back(Text(entry->element[0]));
    }
    if (del.size() > 2) connection->Run(del);
    if (page->elements < 1000) break;
    from = "(" + Text(page->element[page->elements - 1]->element[0]);
  }
  for (int64_t at = 0;;) {
    Reply page = connection->Run({"LRANGE", kOldEvents, std::to_string(at), std::to_string(at + 999)});
    if (page->type != REDIS_REPLY_ARRAY || page->elements == 0) break;
    int64_t removed = 0;
    for (size_t i = 0; i < page->elements; ++i) {
      const std::string line = Text(page->element[i]);
      if (line.find(mark) != std::string::npos) removed += Integer(connection->Run({"LREM", kOldEvents, "0", line}).get());
    }
    if (page->elements < 1000) break;
    at += 1000 - removed;
  }
  return existed;
}

ScoreResult RedisServicesStore::ReportScore(const std::string& board, const std::string& playerId, int64_t score,
                                            const std::string& date) {
  Command c = Eval(kReportScript, {BoardKey(board), BoardKey(board) + ":date", kBoards, kTokens});
  c.insert(c.end(), {playerId, std::to_string(score), date});
  Reply r = std::move(Lease(*this)->Replicated({c}).front());
  return ReportResult(r.get());
}

std::vector<BoardEntry> RedisServicesStore::Top(const std::string& board, int n) {
  Lease connection(*this);
  const std::string key = BoardKey(board);
  std::vector<BoardEntry> entries;
  auto read = [&](const Reply& r) {
    for (size_t i = 0; r->type == REDIS_REPLY_ARRAY && i + 1 < r->elements; i += 2)
      entries.push_back(BoardEntry{0, Text(r->element[i]), "", Integer(r->element[i + 1]), ""});
  };
  read(connection->Run({"ZREVRANGE", key, "0", std::to_string(n - 1), "WITHSCORES"}));
  if (entries.empty()) return entries;
  // The set orders equal scores by descending id; the board lists them by
  // ascending id, so the whole tie at the cut is read and the list re-cut.
  if (static_cast<int>(entries.size()) == n) {
    // Take n = 3 with d at 20 and a, b, c at 10. The first read gives d, c, b; dropping the tie
    // leaves d, the second read adds a, b, c, and sorting and trimming end with d, a, b. The tie
    // can fill at most n places, so a LIMIT of n is enough.
    int64_t cut = entries.back().score;
    std::string last = std::to_string(cut);
    std::erase_if(entries, [&](const BoardEntry& e) { return e.score == cut; });
    read(connection->Run({"ZRANGEBYSCORE", key, last, last, "WITHSCORES", "LIMIT", "0", std::to_string(n)}));
  }
  std::stable_sort(entries.begin(), entries.end(), [](const BoardEntry& a, const BoardEntry& b) {
    return a.score != b.score ? a.score > b.score : a.playerId < b.playerId;
  });
  if (static_cast<int>(entries.size()) > n) entries.resize(static_cast<size_t>(n));
  Command names{"HMGET", kNames}, dates{"HMGET", key + ":date"};
  for (const BoardEntry& e : entries) names.push_back(e.playerId), dates.push_back(e.playerId);
  auto replies = connection->Pipeline({names, dates});
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i < replies[0]->elements) entries[i].name = Text(replies[0]->element[i]);
    if (i < replies[1]->elements) entries[i].date = Text(replies[1]->element[i]);
  }
  AssignRanks(entries);
  return entries;
}

std::optional<BoardEntry> RedisServicesStore::Rank(const std::string& board, const std::string& playerId) {
  Command c = Eval(kRankScript, {BoardKey(board)});
  c.push_back(playerId);
  Reply r = Lease(*this)->Run(c);
  if (r->type != REDIS_REPLY_ARRAY || r->elements != 2) return std::nullopt;
  BoardEntry entry;
  entry.playerId = playerId;
  entry.score = Integer(r->element[0]);
  entry.rank = Integer(r->element[1]);
  return entry;
}

bool RedisServicesStore::AddEvents(const EventBatch& batch) {
  std::string marker = kPrefix + "batch:" + batch.playerId + ":" + batch.batchId;
  Command c = Eval(kEventsScript, {kEventStream, marker, kTokens});
  c.insert(c.end(), {batch.playerId, batch.batchId, kBatchLifetimeSeconds, std::to_string(limits_.eventsMax)});
  for (const AnalyticsEvent& e : batch.events) {
    nlohmann::json line = {{"player", batch.playerId}, {"session", batch.sessionId}, {"id", e.id}, {"time", e.time}};
    if (e.value) line["value"] = *e.value;
    c.push_back(line.dump());
  }
  int64_t stored = Integer(Lease(*this)->Run(c).get());
  if (stored < 0) throw StoreError("redis: events of a player redis does not know (data lost?)");
  return stored == 1;
}

StoreCounts RedisServicesStore::Counts() {
  Lease connection(*this);
  auto replies = connection->Pipeline(
      {{"HLEN", kNames}, {"XLEN", kEventStream}, {"LLEN", kOldEvents}, {"SMEMBERS", kBoards}});
  StoreCounts counts{Integer(replies[0].get()), 0, Integer(replies[1].get()) + Integer(replies[2].get())};
  std::vector<Command> cards;
  for (size_t i = 0; i < replies[3]->elements; ++i) cards.push_back({"ZCARD", Text(replies[3]->element[i])});
  if (!cards.empty())
    for (const Reply& card : connection->Pipeline(cards)) counts.scores += Integer(card.get());
  return counts;
}

void RedisServicesStore::Clear() {
  known_.Clear();
  Lease connection(*this);
  DeleteKeysMatching(connection, kPrefix + "*");
}

}  // namespace server
