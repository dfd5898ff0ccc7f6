#pragma once
// The services server: the routes over HTTP on one address, served by a pool
// of worker threads, with an optional request log (one line per request:
// method, path, status; never a header or a body).
#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "Routes.h"

namespace server {

struct ServerSettings {
  std::string host = "127.0.0.1";
  int port = 0;  ///< 0 picks a free port
  int threads = 64;  ///< worker threads; each holds one open connection at a time
  /// How long an open connection may idle before the server closes it and
  /// frees its worker; also how long Stop() may wait for idle connections.
  int keepAliveSeconds = 2;
  std::string requestLog;  ///< file the request lines are appended to; empty for none
};

class ServicesServer {
 public:
  /// The store must outlive the server.
  ServicesServer(ServicesStore& store, ConfigRecords config, ServerSettings settings);
  ~ServicesServer();
  ServicesServer(const ServicesServer&) = delete;
  ServicesServer& operator=(const ServicesServer&) = delete;

  /// Opens the listening socket. False with `error` set when the address
  /// cannot be bound or the request log cannot be opened.
  bool Bind(std::string& error);
  /// The bound port (after a successful Bind).
  int Port() const { return port_; }
  const std::string& Host() const { return settings_.host; }
  /// Serves until Stop(); blocks the calling thread. False when serving failed.
  bool Serve();
  /// Ends Serve() after the requests in progress; callable from any thread,
  /// also before Serve() has begun (Serve then returns at once).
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
  void LogRequest(const std::string& method, const std::string& path, int status);

  Api api_;
  ServerSettings settings_;
  std::unique_ptr<Http> http_;
  int port_ = -1;
  std::atomic<bool> serving_{false}, stopping_{false};
  std::mutex logMutex_;
  std::ofstream requestLog_;
};

}  // namespace server
