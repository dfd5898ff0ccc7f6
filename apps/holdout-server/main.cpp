// holdout-server: parses the command line, opens the store, serves until a
// SIGINT or SIGTERM arrives, then finishes the requests in progress and exits.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include "RedisServicesStore.h"
#include "ServerOptions.h"
#include "SqliteServicesStore.h"

namespace {

std::unique_ptr<server::ServicesStore> OpenStore(const server::ServerOptions& o) {
  if (!o.redisHost.empty() || !o.redisSentinels.sentinels.empty()) {
    auto redis = o.redisHost.empty()
                     ? std::make_unique<server::RedisServicesStore>(o.redisSentinels, o.settings.ServingThreads(), o.limits)
                     : std::make_unique<server::RedisServicesStore>(o.redisHost, o.redisPort, o.settings.ServingThreads(),
                                                                    o.limits);
    std::string warning = redis->PersistenceWarning();
    if (!warning.empty()) std::fprintf(stderr, "holdout-server: warning: %s\n", warning.c_str());
    return redis;
  }
  return std::make_unique<server::SqliteServicesStore>(o.db, o.limits);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "holdout-server: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  server::ServerOptionsResult parsed = server::ParseServerOptions({argv + 1, argv + argc});
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "holdout-server: %s\n", parsed.error.c_str());
    return 2;
  }
  const server::ServerOptions& o = parsed.options;
  if (o.help) {
    std::cout << server::ServerHelpText();
    return 0;
  }
  server::ConfigRecords config = server::DefaultConfigRecords();
  if (!o.configFile.empty()) {
    std::string error;
    std::optional<server::ConfigRecords> records = server::LoadConfigRecords(o.configFile, error);
    if (!records) return Fail(error);
    config = std::move(*records);
  }

  // The signals are taken by one thread with sigwait, blocked everywhere else
  // (worker threads inherit the mask), so stopping never runs in a handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // Every open connection is a file descriptor: take the most the system
  // allows, and keep the connection cap below it so that a connection past
  // the cap is refused with an answer rather than left in the queue.
  server::ServerOptions tuned = o;
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
    constexpr rlim_t kReserve = 64;  // the store, the log, the refusals in progress
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < static_cast<rlim_t>(o.settings.maxConnections) + kReserve) {
      tuned.settings.maxConnections = static_cast<int>(files.rlim_cur > kReserve * 2 ? files.rlim_cur - kReserve : files.rlim_cur / 2);
      std::fprintf(stderr, "holdout-server: %d connections at most (the open-file limit is %llu)\n",
                   tuned.settings.maxConnections, static_cast<unsigned long long>(files.rlim_cur));
    }
  }

  std::unique_ptr<server::ServicesStore> store;
  try {
    store = OpenStore(o);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  server::ServicesServer services(*store, std::move(config), tuned.settings);
  std::string error;
  if (!services.Bind(error)) return Fail(error);

  if (std::string web = services.WebDescription(); !web.empty())
    std::fprintf(stderr, "holdout-server: %s\n", web.c_str());
  std::thread stopper([&] {
    int received = 0;
    sigwait(&stopSignals, &received);
    services.Stop();
  });
  std::cout << "listening on " << services.Host() << ":" << services.Port() << std::endl;
  bool served = services.Serve();
  // Serving ended without a signal (it failed): wake the stopper so it ends.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  std::fprintf(stderr, "holdout-server: stopped\n");
  return served ? 0 : 1;
}
