#pragma once
// A Redis primary, one replica and three sentinels watching the primary under
// the name "holdout", all on free loopback ports with their files in a temp
// folder and persistence off. The sentinels call the primary down after one
// second, so a failover takes a few seconds. Every process is stopped when
// the set goes (also when a test fails half-way).
#include <hiredis/hiredis.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RedisServicesStore.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace server_tests {

class SentinelSet {
 public:
  static constexpr const char* kMaster = "holdout";

  SentinelSet() : folder_("sentinel") {
    server_ = testing_support::FindProgram("redis-server");
    sentinel_ = testing_support::FindProgram("redis-sentinel");
    if (!server_ || !sentinel_) {
      skip_ = "redis-server or redis-sentinel is not installed (apt-get install redis-server redis-sentinel)";
      return;
    }
    primaryPort_ = StartRedis("primary", {"--repl-diskless-sync-delay", "0"}, primary_);
    if (primaryPort_ == 0) return;
    replicaPort_ = StartRedis("replica", {"--replicaof", "127.0.0.1", std::to_string(primaryPort_)}, replica_);
    if (replicaPort_ == 0) return;
    for (int i = 0; i < 3; ++i)
      if (!StartSentinel(i)) return;
    ready_ = AwaitWatching();
  }
  ~SentinelSet() {
    if (replica_) kill(replica_->Pid(), SIGCONT);  // a test may have left it stopped
    for (auto& s : sentinels_) s->Stop();
    if (replica_) replica_->Stop();
    if (primary_) primary_->Stop();
  }

  /// Empty when the set serves; else why not (see Skipped).
  const std::string& Why() const { return why_; }
  bool Ready() const { return ready_; }
  /// Why the set could not even be tried (programs missing): skip, don't fail.
  const std::string& Skipped() const { return skip_; }

  server::RedisSentinels Sentinels() const {
    server::RedisSentinels s{{}, kMaster};
    for (int port : sentinelPorts_) s.sentinels.push_back({"127.0.0.1", port});
    return s;
  }
  int PrimaryPort() const { return primaryPort_; }
  int ReplicaPort() const { return replicaPort_; }

  /// The primary dies without a word, as in a crash.
  void KillPrimary() { primary_->Stop(SIGKILL); }
  /// The sentinels hand the primary's role to the replica, and the old
  /// primary is made a replica of the new one (as the sentinels do a few
  /// seconds later): connections to it stay open, and writes on them get
  /// READONLY. True once that is done (within 20 s).
  bool HandOverPrimary() {
    auto reply = Ask(sentinelPorts_.front(), {"SENTINEL", "FAILOVER", kMaster});
    if (!reply || reply->type != REDIS_REPLY_STATUS) return false;
    for (int wait = 0; wait < 2000; ++wait) {
      auto named = Ask(sentinelPorts_.front(), {"SENTINEL", "get-master-addr-by-name", kMaster});
      if (named && named->type == REDIS_REPLY_ARRAY && named->elements == 2 &&
          std::string(named->element[1]->str, named->element[1]->len) == std::to_string(replicaPort_)) {
        auto demoted = Ask(primaryPort_, {"REPLICAOF", "127.0.0.1", std::to_string(replicaPort_)});
        return demoted && demoted->type == REDIS_REPLY_STATUS;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  /// Freezes the replica (it stays listed as online) or thaws it.
  void FreezeReplica() { kill(replica_->Pid(), SIGSTOP); }
  void ThawReplica() { kill(replica_->Pid(), SIGCONT); }

  /// One command on a fresh connection to `port`; null when it failed.
  static std::unique_ptr<redisReply, void (*)(void*)> Ask(int port, const std::vector<std::string>& command) {
    std::unique_ptr<redisReply, void (*)(void*)> none(nullptr, freeReplyObject);
    redisContext* c = redisConnectWithTimeout("127.0.0.1", port, timeval{1, 0});
    if (!c || c->err) {
      if (c) redisFree(c);
      return none;
    }
    redisSetTimeout(c, timeval{1, 0});
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const std::string& a : command) argv.push_back(a.data()), lengths.push_back(a.size());
    void* reply = redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data());
    redisFree(c);
    return {static_cast<redisReply*>(reply), freeReplyObject};
  }

 private:
  // redis-server with `extra` options on a free port; the port, or 0.
  int StartRedis(const std::string& name, const std::vector<std::string>& extra,
                 std::unique_ptr<testing_support::ChildProcess>& process) {
    std::filesystem::path dir = folder_.Path() / name;
    std::filesystem::create_directories(dir);
    for (int attempt = 0; attempt < 3; ++attempt) {
      int port = testing_support::FreeLoopbackPort();
      std::vector<std::string> args{server_->string(), "--port", std::to_string(port), "--bind", "127.0.0.1",
                                    "--dir", dir.string(), "--save", "", "--appendonly", "no"};
      args.insert(args.end(), extra.begin(), extra.end());
      process = std::make_unique<testing_support::ChildProcess>(args, dir / "out.txt", dir / "err.txt");
      if (AwaitPong(port, *process)) return port;
      process->Stop();
    }
    why_ = name + " redis-server did not start: " + process->Output();
    return 0;
  }

  bool StartSentinel(int index) {
    std::filesystem::path dir = folder_.Path() / ("sentinel" + std::to_string(index));
    std::filesystem::create_directories(dir);
    for (int attempt = 0; attempt < 3; ++attempt) {
      int port = testing_support::FreeLoopbackPort();
      std::filesystem::path config = dir / "sentinel.conf";  // the sentinel rewrites it as it learns
      std::ofstream(config) << "port " << port << "\nbind 127.0.0.1\ndir " << dir.string() << "\n"
                            << "sentinel monitor " << kMaster << " 127.0.0.1 " << primaryPort_ << " 2\n"
                            << "sentinel down-after-milliseconds " << kMaster << " 1000\n"
                            << "sentinel failover-timeout " << kMaster << " 5000\n"
                            << "sentinel parallel-syncs " << kMaster << " 1\n";
      auto process = std::make_unique<testing_support::ChildProcess>(
          std::vector<std::string>{sentinel_->string(), config.string()}, dir / "out.txt", dir / "err.txt");
      if (AwaitPong(port, *process)) {
        sentinels_.push_back(std::move(process));
        sentinelPorts_.push_back(port);
        return true;
      }
      process->Stop();
      if (attempt == 2) why_ = "redis-sentinel did not start: " + process->Output();
    }
    return false;
  }

  static bool AwaitPong(int port, testing_support::ChildProcess& process) {
    for (int wait = 0; wait < 250 && process.Running(); ++wait) {
      auto reply = Ask(port, {"PING"});
      if (reply && reply->type == REDIS_REPLY_STATUS && std::string(reply->str) == "PONG") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Until the replica is in sync and every sentinel knows it and the two
  // other sentinels (else a failover could not be agreed on).
  bool AwaitWatching() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      bool all = ReplicaOnline();
      for (int port : sentinelPorts_) all = all && SentinelSees(port);
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    why_ = "the sentinels did not come to watch the primary and its replica within 30 s";
    return false;
  }

  bool ReplicaOnline() const {
    auto role = Ask(primaryPort_, {"ROLE"});
    return role && role->type == REDIS_REPLY_ARRAY && role->elements == 3 &&
           role->element[2]->type == REDIS_REPLY_ARRAY && role->element[2]->elements == 1;
  }

  static bool SentinelSees(int port) {
    auto master = Ask(port, {"SENTINEL", "master", kMaster});
    if (!master || master->type != REDIS_REPLY_ARRAY) return false;
    std::string slaves, others;
    for (size_t i = 0; i + 1 < master->elements; i += 2) {
      std::string field(master->element[i]->str, master->element[i]->len);
      std::string value(master->element[i + 1]->str, master->element[i + 1]->len);
      if (field == "num-slaves") slaves = value;
      if (field == "num-other-sentinels") others = value;
    }
    return slaves == "1" && others == "2";
  }

  testing_support::TempFolder folder_;
  std::optional<std::filesystem::path> server_, sentinel_;
  std::unique_ptr<testing_support::ChildProcess> primary_, replica_;
  std::vector<std::unique_ptr<testing_support::ChildProcess>> sentinels_;
  std::vector<int> sentinelPorts_;
  int primaryPort_ = 0, replicaPort_ = 0;
  bool ready_ = false;
  std::string why_, skip_;
};

}  // namespace server_tests
