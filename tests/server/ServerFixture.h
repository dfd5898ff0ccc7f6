#pragma once
// The services server served from inside the test process over one of the
// two stores, and an HTTP client to talk to it. Tests run once per backend:
// SQLite in a fresh file, Redis in a real redis-server started for the suite
// on a free loopback port with persistence off (skipped when redis-server is
// not installed).
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "RedisServicesStore.h"
#include "ServicesServer.h"
#include "SqliteServicesStore.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace server_tests {

enum class Backend { Sqlite, Redis };

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within the suite.
inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Redis";
}

/// A redis-server on a free loopback port, without persistence unless
/// `persistence` gives other options.
class RedisProcess {
 public:
  explicit RedisProcess(std::vector<std::string> persistence = {"--save", "", "--appendonly", "no"})
      : folder_("redis"), persistence_(std::move(persistence)) {
    program_ = testing_support::FindProgram("redis-server");
    if (!program_) {
      why_ = "redis-server is not installed (apt-get install redis-server)";
      return;
    }
    for (int attempt = 0; attempt < 3 && !store_; ++attempt) {
      port_ = testing_support::FreeLoopbackPort();
      store_ = Launch();
    }
    if (!store_) why_ = "redis-server did not start: " + process_->Output();
  }
  ~RedisProcess() {
    store_.reset();
    if (process_) process_->Stop();
  }
  server::RedisServicesStore* Store() { return store_.get(); }
  const std::string& Why() const { return why_; }
  int Port() const { return port_; }
  /// Stops the server (for tests of a store that went away).
  void Kill() {
    if (process_) process_->Stop(SIGKILL);
  }
  /// Freezes the server (SIGSTOP: connections stay open, nothing is answered) or thaws it.
  void Freeze(bool frozen) {
    if (process_ && process_->Running()) kill(process_->Pid(), frozen ? SIGSTOP : SIGCONT);
  }
  /// Kills the server and starts a new one on the same port, with whatever
  /// the old one persisted (nothing, by default). True once it answers.
  bool Restart() {
    Kill();
    return Launch() != nullptr;
  }

 private:
  // Starts redis-server on port_; a store on it once it answers, else null.
  std::unique_ptr<server::RedisServicesStore> Launch() {
    std::vector<std::string> args{program_->string(), "--port", std::to_string(port_), "--bind", "127.0.0.1",
                                  "--dir", folder_.Path().string()};
    args.insert(args.end(), persistence_.begin(), persistence_.end());
    process_ = std::make_unique<testing_support::ChildProcess>(args, folder_.Path() / "out.txt",
                                                               folder_.Path() / "err.txt");
    std::unique_ptr<server::RedisServicesStore> store;
    for (int wait = 0; wait < 200 && process_->Running() && !store; ++wait) {
      try {
        store = std::make_unique<server::RedisServicesStore>("127.0.0.1", port_, 16);
      } catch (const server::StoreError&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    if (!store) process_->Stop();
    return store;
  }

  testing_support::TempFolder folder_;
  std::vector<std::string> persistence_;
  std::optional<std::filesystem::path> program_;
  int port_ = 0;
  std::unique_ptr<testing_support::ChildProcess> process_;
  std::unique_ptr<server::RedisServicesStore> store_;
  std::string why_;
};

struct Answer {
  int status = 0;  ///< 0 when no answer came
  std::string body;
  nlohmann::json json;  ///< the body parsed (discarded when it is not JSON)
};

struct Player {
  std::string id, token;
};

class ServerFixture : public ::testing::TestWithParam<Backend> {
 protected:
  // redis_ is static and outlives each fixture object, so the process is stopped here, after the
  // suite's last test.
  static void TearDownTestSuite() { redis_.reset(); }

  void SetUp() override {
    if (GetParam() == Backend::Redis) {
      // Started by the first Redis test. A failed start also leaves an object behind, so later
      // tests skip at once instead of trying again.
      if (!redis_) redis_ = std::make_unique<RedisProcess>();
      if (!redis_->Store()) GTEST_SKIP() << redis_->Why();
      // Data from the previous test is still in the shared server, and counts and ranks would
      // include it.
      redis_->Store()->Clear();
      store_ = redis_->Store();
    } else {
      sqlite_ = std::make_unique<server::SqliteServicesStore>((folder_.Path() / "services.db").string());
      store_ = sqlite_.get();
    }
    StartServer(server::DefaultConfigRecords());
  }

  void TearDown() override { StopServer(); }

  void StartServer(server::ConfigRecords config) { Serve(std::move(config), server::ServerSettings{}); }

  /// Serves anew over the fixture's store with `config` and `settings` (port
  /// 0, the default: a free loopback port); the client talks to it.
  void Serve(server::ConfigRecords config, server::ServerSettings settings) {
    StopServer();
    server_ = std::make_unique<server::ServicesServer>(*store_, std::move(config), settings);
    std::string error;
    ASSERT_TRUE(server_->Bind(error)) << error;
    serving_ = std::thread([this] { server_->Serve(); });
    for (int i = 0; i < 500 && !server_->Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    client_->set_read_timeout(5, 0);
  }

  void StopServer() {
    if (!server_) return;
    // The order matters: Stop() makes Serve() return, the join waits until the thread no longer
    // uses server_, and only then may server_ be destroyed.
    server_->Stop();
    if (serving_.joinable()) serving_.join();
    client_.reset();
    server_.reset();
  }

  static Answer From(const httplib::Result& result) {
    Answer a;
    if (!result) return a;
    a.status = result->status;
    a.body = result->body;
    // With exceptions turned off, a body that is not JSON gives a discarded value, so a test can
    // still check the status and the text.
    a.json = nlohmann::json::parse(a.body, nullptr, false);
    return a;
  }

  httplib::Headers Auth(const std::string& token) const {
    // An empty token sends no Authorization header at all, rather than a Bearer header with
    // nothing in it.
    return token.empty() ? httplib::Headers{} : httplib::Headers{{"Authorization", "Bearer " + token}};
  }

  Answer PostText(const std::string& path, const std::string& body, const std::string& token = "",
                  const std::string& type = "application/json") {
    return From(client_->Post(path.c_str(), Auth(token), body, type.c_str()));
  }
  Answer Post(const std::string& path, const nlohmann::json& body, const std::string& token = "") {
    return PostText(path, body.dump(), token);
  }
  Answer Get(const std::string& path) { return From(client_->Get(path.c_str())); }
  Answer Delete(const std::string& path, const std::string& token = "") {
    return From(client_->Delete(path.c_str(), Auth(token)));
  }

  Player SignIn(const std::string& name) {
    Answer a = Post("/v1/signin", {{"name", name}});
    EXPECT_EQ(a.status, 200) << a.body;
    // The failure is recorded but the test goes on, with an empty id and token.
    if (a.status != 200) return {};
    return {a.json.value("playerId", ""), a.json.value("token", "")};
  }

  // The score is taken as JSON, so a test can also send values that are not integers.
  Answer Report(const Player& p, const std::string& board, const nlohmann::json& score) {
    return Post("/v1/scores", {{"playerId", p.id}, {"leaderboard", board}, {"score", score}}, p.token);
  }

  server::ServicesStore& Store() { return *store_; }

  // Declared before sqlite_, so it is destroyed after it: the database is closed before its folder
  // goes.
  testing_support::TempFolder folder_{"server"};
  static inline std::unique_ptr<RedisProcess> redis_;
  std::unique_ptr<server::SqliteServicesStore> sqlite_;
  // Not owned: points into redis_ or at sqlite_.
  server::ServicesStore* store_ = nullptr;
  std::unique_ptr<server::ServicesServer> server_;
  std::thread serving_;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace server_tests
