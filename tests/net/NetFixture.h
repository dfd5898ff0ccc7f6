#pragma once
// Servers for the online client's tests, all on loopback: the real services
// routes over an SQLite file (started, stopped and restarted on one port), and
// a scripted server whose every answer the test decides (bad answers, held
// answers).
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "ServicesServer.h"
#include "SqliteServicesStore.h"
#include "engine/core/Log.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace net_tests {

/// Calls `pump` until `done` holds or `limit` of real time passed; true when it held.
inline bool PumpUntil(const std::function<void()>& pump, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

/// The real routes over an SQLite file that outlives restarts.
class LocalServer {
 public:
  explicit LocalServer(const std::filesystem::path& folder, int port = 0) : file_((folder / "server.db").string()) {
    port_ = port == 0 ? testing_support::FreeLoopbackPort() : port;
  }
  ~LocalServer() { Stop(); }

  void Start() {
    if (server_) return;
    store_ = std::make_unique<server::SqliteServicesStore>(file_);
    server::ServerSettings settings;
    settings.port = port_;
    settings.threads = 4;
    settings.keepAliveSeconds = 1;  // idle kept-alive connections close after this long
    server_ = std::make_unique<server::ServicesServer>(*store_, server::DefaultConfigRecords(), settings);
    std::string error;
    ASSERT_TRUE(server_->Bind(error)) << error;
    thread_ = std::thread([this] { server_->Serve(); });
    while (!server_->Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Stop() {
    if (!server_) return;
    server_->Stop();
    thread_.join();
    server_.reset();
    store_.reset();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  /// The store (only while started).
  server::ServicesStore& Store() { return *store_; }

 private:
  std::string file_;
  int port_;
  std::unique_ptr<server::SqliteServicesStore> store_;
  std::unique_ptr<server::ServicesServer> server_;
  std::thread thread_;
};

/// Answers every request with whatever `answer` does; `Hold()` makes every
/// handler wait until `Release()` (bounded by 10 s, so a test cannot hang).
class ScriptedServer {
 public:
  using Answer = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit ScriptedServer(Answer answer) : answer_(std::move(answer)) {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::unique_lock lock(mutex_);
        ++requests_;
        released_.wait_for(lock, std::chrono::seconds(10), [&] { return !held_; });
      }
      answer_(req, res);
    };
    http_.Get(".*", handle);
    http_.Post(".*", handle);
    port_ = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ScriptedServer() {
    Release();
    http_.stop();
    thread_.join();
  }

  void Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }
  int Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  Answer answer_;
  httplib::Server http_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  int requests_ = 0;
};

/// A loopback address where nothing listens.
inline std::string DeadUrl() { return "http://127.0.0.1:" + std::to_string(testing_support::FreeLoopbackPort()); }

}  // namespace net_tests
