#pragma once
// The services server: the routes over HTTP on one address. Connections are
// event-driven (an idle or slow connection holds no thread): each serving
// thread runs an event loop of its own, a connection stays on one loop, and
// that loop's thread reads its requests and writes the answers. The routes'
// blocking store work runs on as many store threads meanwhile; score reports
// skip the router (the same checks and answers), and with a store that has a
// pipeline (Redis) they stay on the loop and wait for the store without
// holding a thread. Limits are enforced while reading. An optional request log gets one line per request: method, path,
// status; never a header or a body.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "RateLimiter.h"
#include "Routes.h"
#include "WebFiles.h"
#include "TrustedProxies.h"

namespace server {

struct ServerSettings {
  std::string host = "127.0.0.1";
  int port = 0;  ///< 0 picks a free port
  /// Threads that serve the connections, each with its event loop (read,
  /// write), and as many store threads that run the routes' blocking store
  /// work (so also the most such store calls at once).
  int threads = 16;
  int ioThreads = 2;  ///< the older name's setting: at least this many threads serve
  int ServingThreads() const { return std::max({1, threads, ioThreads}); }
  /// How long an open connection may idle between requests before the server closes it.
  int keepAliveSeconds = 30;
  /// How long the request line and headers may take to arrive, from the
  /// connection's opening or a request's first byte; also how long an answer
  /// may take to be written.
  int headerSeconds = 10;
  /// The slowest a body may arrive, in bytes per second, after a grace of headerSeconds.
  int minBodyBytesPerSecond = 1024;
  /// Open connections at most; one past it is answered 503 and closed.
  int maxConnections = 20000;
  /// How long a stop waits for the requests in progress before closing their connections.
  int stopSeconds = 5;
  /// Sign-ups (new players) a minute from one client address; 0 for no limit.
  int signUpsPerMinute = 600;
  /// Score reports a minute from one player; 0 for no limit.
  int reportsPerMinute = 60000;
  /// Peers whose X-Forwarded-For names the client (the sign-up limit's
  /// address); from any other peer the header is ignored.
  TrustedProxies trustedProxies;
  std::string requestLog;  ///< file the request lines are appended to; empty for none
  /// The browser build's folder, served at / (every path outside /v1); empty for none.
  std::string webFolder;
};

class ServicesServer {
 public:
  /// The store must outlive the server.
  ServicesServer(ServicesStore& store, ConfigRecords config, ServerSettings settings);
  ~ServicesServer();
  ServicesServer(const ServicesServer&) = delete;
  ServicesServer& operator=(const ServicesServer&) = delete;

  /// Reads the web folder (when set) and opens the listening socket. False
  /// with `error` set when the folder cannot be read, the address cannot be
  /// bound or the request log cannot be opened.
  bool Bind(std::string& error);
  /// The bound port (after a successful Bind).
  int Port() const { return port_; }
  const std::string& Host() const { return settings_.host; }
  /// What the server serves at / (after a successful Bind); empty without a web folder.
  std::string WebDescription() const { return web_ ? web_->Description() : std::string(); }
  /// Serves until Stop(); blocks the calling thread. False when serving failed.
  bool Serve();
  /// Stops accepting, closes the connections with no request in progress,
  /// lets the requests in progress finish for up to stopSeconds, then closes
  /// the rest and ends Serve(). Callable from any thread, also before Serve()
  /// has begun (Serve then returns at once).
  void Stop();
  /// True while Serve() is accepting connections.
  bool Running() const;
  /// Answers one request given as the bytes a connection would carry (one
  /// request; the connection counts as closed after it), through the same
  /// routes, limits and error answers as a served one, without a socket.
  /// Returns the bytes of the answer. Needs no Bind(); any thread.
  std::string AnswerInMemory(const std::string& request);

 private:
  class Http;
  class Transport;
  void LogRequest(const std::string& method, const std::string& path, int status);

  Api api_;
  ServerSettings settings_;
  std::unique_ptr<Http> http_;
  std::unique_ptr<const WebFiles> web_;
  RateLimiter signUps_, reports_;
  std::unique_ptr<Transport> transport_;
  int port_ = -1;
  std::atomic<bool> serving_{false}, stopping_{false};
  std::mutex logMutex_;
  std::ofstream requestLog_;
};

}  // namespace server
