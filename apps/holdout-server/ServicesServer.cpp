#include "ServicesServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Checks.h"
#include "Exchange.h"

namespace server {
namespace {

// How many requests one connection may carry before the server closes it.
constexpr size_t kKeepAliveRequests = 10000;

// Connections the kernel queues before the accept loop takes them; the
// library's own queue of 5 drops the connects of a burst of clients (each
// then waits a second to retry).
constexpr int kListenBacklog = 1024;

const char* ReasonFor(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "no such route";
    case 405: return "method not allowed";
    case 413: return "the body is over 65536 bytes";
    case 414: return "the address is too long";
    default: return status >= 500 ? "internal error" : "request refused";
  }
}

// One connection's bytes in memory: the request to read, the answer written.
class MemoryStream : public httplib::Stream {
 public:
  explicit MemoryStream(const std::string& request) : request_(request) {}
  bool is_readable() const override { return read_ < request_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    size_t n = std::min(size, request_.size() - read_);
    request_.copy(ptr, n, read_);
    read_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    written_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { ip = "127.0.0.1", port = 0; }
  void get_local_ip_and_port(std::string& ip, int& port) const override { ip = "127.0.0.1", port = 0; }
  socket_t socket() const override { return INVALID_SOCKET; }
  const std::string& Written() const { return written_; }

 private:
  const std::string& request_;
  size_t read_ = 0;
  std::string written_;
};

}  // namespace

// The library's server with access to its listening socket and to its
// handling of one request.
class ServicesServer::Http : public httplib::Server {
 public:
  /// Lengthens the queue of the bound socket (listen again on it does that).
  void WidenBacklog() { ::listen(svr_sock_, kListenBacklog); }
  std::string AnswerInMemory(const std::string& request) {
    MemoryStream stream(request);
    bool closed = false;
    process_request(stream, true, closed, [](httplib::Request&) {});
    return stream.Written();
  }
};

ServicesServer::ServicesServer(ServicesStore& store, ConfigRecords config, ServerSettings settings)
    : api_{store, std::move(config)}, settings_(std::move(settings)), http_(std::make_unique<Http>()) {
  int threads = std::max(1, settings_.threads);
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  http_->set_payload_max_length(kMaxBodyBytes);
  http_->set_tcp_nodelay(true);  // answers are small: send them at once
  http_->set_keep_alive_timeout(std::max(1, settings_.keepAliveSeconds));
  http_->set_keep_alive_max_count(kKeepAliveRequests);
  RegisterRoutes(*http_, api_);
  // Answers the server itself makes (no route, body too large, bad request
  // line) get the same one-line JSON body as the handlers' refusals.
  http_->set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        Refuse(res, res.status, ReasonFor(res.status));
        return httplib::Server::HandlerResponse::Handled;
      }));
  http_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    Refuse(res, 500, "internal error");
  });
  http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    LogRequest(req.method, req.path, res.status);
  });
}

ServicesServer::~ServicesServer() { Stop(); }

bool ServicesServer::Bind(std::string& error) {
  if (!settings_.requestLog.empty()) {
    requestLog_.open(settings_.requestLog, std::ios::app);
    if (!requestLog_) {
      error = "cannot open the request log " + settings_.requestLog;
      return false;
    }
  }
  port_ = settings_.port == 0 ? http_->bind_to_any_port(settings_.host)
                              : (http_->bind_to_port(settings_.host, settings_.port) ? settings_.port : -1);
  if (port_ <= 0) {
    error = "cannot listen on " + settings_.host + ":" + std::to_string(settings_.port);
    return false;
  }
  http_->WidenBacklog();
  return true;
}

bool ServicesServer::Serve() {
  serving_ = true;
  bool ok = stopping_ || http_->listen_after_bind();
  serving_ = false;
  return ok;
}

void ServicesServer::Stop() {
  stopping_ = true;
  // Serve may be between its start and its accept loop; wait for the loop so
  // the stop is not lost (the loop starts at once or fails at once).
  while (serving_ && !http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  http_->stop();
}

bool ServicesServer::Running() const { return http_->is_running(); }

std::string ServicesServer::AnswerInMemory(const std::string& request) { return http_->AnswerInMemory(request); }

void ServicesServer::LogRequest(const std::string& method, const std::string& path, int status) {
  if (!requestLog_.is_open()) return;
  // The path is decoded client text: control characters would forge lines.
  std::string shown = path.substr(0, 256);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  std::lock_guard lock(logMutex_);
  requestLog_ << method << ' ' << shown << ' ' << status << '\n' << std::flush;
}

}  // namespace server
