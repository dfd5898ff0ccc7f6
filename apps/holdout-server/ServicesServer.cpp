#include "ServicesServer.h"

#include <httplib.h>

#include <algorithm>
#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange without it
// Boost 1.74 looks for clang's coroutines only in <experimental/coroutine>,
// which libstdc++ does not have; clang 14 has the standard ones.
#if defined(__clang__) && __cpp_impl_coroutine >= 201902 && !defined(BOOST_ASIO_HAS_CO_AWAIT)
#define BOOST_ASIO_HAS_CO_AWAIT 1
#endif
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <unordered_set>

#include "Checks.h"
#include "Exchange.h"
#include "HttpFraming.h"
#include "Tokens.h"

// GCC 12 pairs each coroutine frame's delete with the global new rather
// than the frame's own operator new (Asio's recycling allocator) and warns;
// the pair Asio declares is the one that runs.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::use_awaitable;
using Clock = std::chrono::steady_clock;
using WireRequest = http::request<http::string_body>;

// Connections the kernel queues before the accept loop takes them.
constexpr int kListenBacklog = 1024;
// How long a refused connection's unread input is drained before the close,
// so the refusal is not lost to a reset, and how much of it at most.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr size_t kLingerBytes = 1 << 20;
// How often a stop looks whether the requests in progress have finished.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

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
  std::string& Written() { return written_; }

 private:
  const std::string& request_;
  size_t read_ = 0;
  std::string written_;
};

// The player id member of a JSON body, if it is a short string.
std::string PlayerIdIn(const std::string& body) {
  nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) return {};
  auto it = json.find("playerId");
  return it != json.end() && it->is_string() && it->get_ref<const std::string&>().size() <= 64
             ? it->get<std::string>()
             : std::string();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a request target, percent-decoded as the router decodes it
// (so "/v1/%73ignin" is limited as a sign-in).
std::string PathOf(beast::string_view target) {
  target = target.substr(0, target.find('?'));
  std::string path;
  for (size_t i = 0; i < target.size(); ++i) {
    int hi = -1, lo = -1;
    if (target[i] == '%' && i + 2 < target.size() && (hi = HexDigit(target[i + 1])) >= 0 &&
        (lo = HexDigit(target[i + 2])) >= 0) {
      path += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      path += target[i];
    }
  }
  return path;
}

// The client's address: the peer, or what a trusted proxy says it saw.
std::string ClientAddress(const TrustedProxies& proxies, const std::string& peer, const WireRequest& request) {
  if (proxies.Empty()) return peer;
  std::vector<std::string_view> forwardedFor;
  for (auto [it, end] = request.equal_range("X-Forwarded-For"); it != end; ++it)
    forwardedFor.emplace_back(it->value().data(), it->value().size());
  return proxies.ClientAddress(peer, forwardedFor);
}

bool HasPlayerId(const std::string& body) {
  nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  return json.is_object() && json.contains("playerId");
}

// The rate limit's key of a score report: its player id, if a short string.
std::string PlayerIdOf(const nlohmann::json& body) {
  if (!body.is_object()) return {};
  auto it = body.find("playerId");
  return it != body.end() && it->is_string() && it->get_ref<const std::string&>().size() <= 64
             ? it->get<std::string>()
             : std::string();
}

bool IsScoreReport(const WireRequest& request) {
  return request.method() == http::verb::post && PathOf(request.target()) == "/v1/scores";
}

std::string_view TextOf(beast::string_view v) { return std::string_view(v.data(), v.size()); }

// A report through the pipeline, the coroutine suspended until its answer.
asio::awaitable<ScoreResult> ReportThrough(ScorePipeline& pipeline, const CheckedReport& report, std::string date) {
  co_return co_await asio::async_initiate<decltype(use_awaitable), void(std::exception_ptr, ScoreResult)>(
      [&](auto handler) {
        auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
        pipeline.ReportScore(report.board, report.playerId, report.score, date,
                             [waiting](std::exception_ptr fault, ScoreResult result) {
                               auto executor = asio::get_associated_executor(*waiting);
                               asio::post(executor, [waiting, fault, result]() mutable {
                                 (*waiting)(fault, result);
                               });
                             });
      },
      use_awaitable);
}

}  // namespace

// The library's server, used as the router: a request that the transport
// has read and checked is handed to it as plain bytes, and the bytes it
// writes are the answer.
class ServicesServer::Http : public httplib::Server {
 public:
  explicit Http(ServicesServer& owner) : owner_(owner) {}

  /// The answer's bytes to one complete, checked request (any thread).
  std::string Answer(const WireRequest& request, const std::string& clientAddress, bool keepAlive) {
    // Sign-ups per client address and score reports per player: one is
    // taken before the route runs and given back when the route refused the
    // request (so reports with another player's id and a wrong token cost
    // that player nothing).
    if (owner_.web_) {
      std::string path = PathOf(request.target());
      if (WebFiles::Claims(path)) {
        int status = 0;
        auto text = [](beast::string_view v) { return std::string_view(v.data(), v.size()); };
        std::string answer = owner_.web_->Answer({text(request.method_string()), path,
                                                  text(request[http::field::accept_encoding]),
                                                  text(request[http::field::if_none_match]), !keepAlive},
                                                 status);
        owner_.LogRequest(std::string(request.method_string()), path, status);
        return answer;
      }
    }
    std::string key;
    RateLimiter* limiter = LimiterFor(request, clientAddress, key);
    if (int wait = limiter ? limiter->Take(key) : 0) {
      owner_.LogRequest(std::string(request.method_string()), PathOf(request.target()), 429);
      return RefusalAnswer(429,
                           limiter == &owner_.signUps_ ? "too many sign-ups from this address; retry later"
                                                       : "too many score reports from this player; retry later",
                           !keepAlive, "Retry-After: " + std::to_string(wait) + "\r\n");
    }
    std::string wire = RouterRequest(request);
    MemoryStream stream(wire);
    bool closed = false;
    process_request(stream, !keepAlive, closed, [&](httplib::Request& req) { req.remote_addr = clientAddress; });
    if (limiter && std::atoi(stream.Written().c_str() + std::min<size_t>(9, stream.Written().size())) != 200)
      limiter->GiveBack(key);
    return std::move(stream.Written());
  }

 private:
  RateLimiter* LimiterFor(const WireRequest& request, const std::string& clientAddress, std::string& key) {
    if (request.method() != http::verb::post) return nullptr;
    std::string path = PathOf(request.target());
    if (path == "/v1/signin" && !HasPlayerId(request.body())) return key = clientAddress, &owner_.signUps_;
    if (path == "/v1/scores" && !(key = PlayerIdIn(request.body())).empty()) return &owner_.reports_;
    return nullptr;
  }

  ServicesServer& owner_;
};

// The event-driven side: the listening socket, the connections, the serving
// threads, and the stop.
class ServicesServer::Transport {
 public:
  explicit Transport(ServicesServer& owner)
      : owner_(owner),
        loops_(MakeLoops(owner.settings_.ServingThreads())),
        storeWork_(static_cast<size_t>(owner.settings_.ServingThreads())),
        acceptor_(*loops_.front()) {
    for (auto& loop : loops_)
      if (auto pipeline = owner.api_.store.PipelineOn(*loop)) pipelines_.push_back(std::move(pipeline));
  }
  ~Transport() {
    ClosePipelines();
    storeWork_.join();
  }

  bool Bind(const std::string& host, int port, std::string& error);
  bool Serve();
  void Stop();

 private:
  struct Connection {
    Connection(tcp::socket socket, size_t loop) : stream(std::move(socket)), loop(loop) {}
    beast::tcp_stream stream;
    size_t loop;  ///< the event loop (and thread) the connection lives on
    std::string address;
    bool busy = false;  ///< a request is being answered (touched on the connection's strand only)
  };
  using ConnectionPtr = std::shared_ptr<Connection>;

  asio::awaitable<void> AcceptLoop();
  asio::awaitable<void> Converse(ConnectionPtr c);
  asio::awaitable<void> RefuseConnection(tcp::socket socket);
  /// Writes a refusal and closes after draining what the client still sends.
  asio::awaitable<void> RefuseAndClose(beast::tcp_stream& stream, int status, const std::string& reason);
  asio::awaitable<void> Drain();
  /// The answer to POST /v1/scores without the router: the route's checks,
  /// rate limit, answers and log line; the store's work through the
  /// pipeline when the store has one.
  asio::awaitable<std::string> AnswerScoreReport(const WireRequest& request, bool keepAlive, ScorePipeline* pipeline);
  asio::awaitable<CheckedReport> CheckReport(const WireRequest& request, const nlohmann::json& body) {
    co_return CheckScoreReport(owner_.api_, TextOf(request[http::field::content_type]),
                               TextOf(request[http::field::authorization]), body);
  }
  asio::awaitable<std::string> RouterAnswer(const WireRequest& request, std::string clientAddress, bool keepAlive) {
    co_return owner_.http_->Answer(request, clientAddress, keepAlive);
  }
  static std::vector<std::unique_ptr<asio::io_context>> MakeLoops(int n) {
    std::vector<std::unique_ptr<asio::io_context>> loops;
    for (int i = 0; i < std::max(1, n); ++i) loops.push_back(std::make_unique<asio::io_context>(1));
    return loops;
  }
  void ClosePipelines() {
    for (auto& pipeline : pipelines_) pipeline->Close();
  }

  void Forget(const ConnectionPtr& c);
  std::chrono::seconds HeaderTime() const { return std::chrono::seconds(std::max(1, owner_.settings_.headerSeconds)); }

  ServicesServer& owner_;
  // One event loop per serving thread, each connection on one of them: a
  // request is read, answered and its store work done on one thread, with no
  // hand-over between threads. The acceptor is on the first.
  std::vector<std::unique_ptr<asio::io_context>> loops_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;  // while serving
  // The threads that run the routes' blocking store calls, so that a slow
  // one holds up no other connection of its loop.
  asio::thread_pool storeWork_;
  size_t nextLoop_ = 0;  // the accept loop's only
  tcp::acceptor acceptor_;
  std::mutex connectionsMutex_;
  std::unordered_set<ConnectionPtr> connections_;
  // One per loop (when the store has them), after the loops: gone before them.
  std::vector<std::unique_ptr<ScorePipeline>> pipelines_;
};

bool ServicesServer::Transport::Bind(const std::string& host, int port, std::string& error) {
  beast::error_code ec;
  tcp::resolver resolver(*loops_.front());
  auto endpoints = resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (!ec && !endpoints.empty()) {
    tcp::endpoint at = endpoints.begin()->endpoint();
    acceptor_.open(at.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(at, ec);
    if (!ec) acceptor_.listen(kListenBacklog, ec);
  }
  if (ec || endpoints.empty()) {
    error = "cannot listen on " + host + ":" + std::to_string(port) + (ec ? " (" + ec.message() + ")" : "");
    return false;
  }
  owner_.port_ = acceptor_.local_endpoint().port();
  return true;
}

bool ServicesServer::Transport::Serve() {
  {
    std::lock_guard lock(connectionsMutex_);
    for (auto& loop : loops_) guards_.push_back(asio::make_work_guard(*loop));
  }
  asio::co_spawn(acceptor_.get_executor(), AcceptLoop(), asio::detached);
  std::vector<std::thread> io;
  for (size_t i = 1; i < loops_.size(); ++i) io.emplace_back([this, i] { loops_[i]->run(); });
  loops_.front()->run();
  // Store work still running finishes; work not yet begun is dropped.
  for (std::thread& t : io) t.join();
  return true;
}

void ServicesServer::Transport::Stop() {
  asio::post(acceptor_.get_executor(), [this] {
    beast::error_code ec;
    acceptor_.close(ec);
    std::lock_guard lock(connectionsMutex_);
    for (const ConnectionPtr& c : connections_)
      asio::post(c->stream.get_executor(), [c] {
        if (!c->busy) c->stream.close();
      });
    asio::co_spawn(acceptor_.get_executor(), Drain(), asio::detached);
  });
}

asio::awaitable<void> ServicesServer::Transport::Drain() {
  asio::steady_timer timer(acceptor_.get_executor());
  auto deadline = Clock::now() + std::chrono::seconds(std::max(0, owner_.settings_.stopSeconds));
  for (;;) {
    {
      std::lock_guard lock(connectionsMutex_);
      if (connections_.empty()) {
        // Nothing left: the loops run out of work and Serve ends.
        guards_.clear();
        ClosePipelines();
        co_return;
      }
      if (Clock::now() >= deadline) {
        for (const ConnectionPtr& c : connections_) asio::post(c->stream.get_executor(), [c] { c->stream.close(); });
        break;
      }
    }
    timer.expires_after(kStopPoll);
    co_await timer.async_wait(use_awaitable);
  }
  // Requests still in the store's hands cannot be waited for any longer.
  ClosePipelines();
  for (auto& loop : loops_) loop->stop();
}

asio::awaitable<std::string> ServicesServer::Transport::AnswerScoreReport(const WireRequest& request, bool keepAlive,
                                                                          ScorePipeline* pipeline) {
  const std::string path = PathOf(request.target());
  // The body is read once, for the rate limit's key and for the checks.
  nlohmann::json body = nlohmann::json::parse(request.body(), nullptr, false);
  const std::string key = PlayerIdOf(body);
  RateLimiter& limiter = owner_.reports_;
  int status = 200;
  std::string answer;
  if (int wait = key.empty() ? 0 : limiter.Take(key)) {
    owner_.LogRequest("POST", path, 429);
    co_return RefusalAnswer(429, "too many score reports from this player; retry later", !keepAlive,
                            "Retry-After: " + std::to_string(wait) + "\r\n");
  }
  try {
    // A token hash not yet in memory is read from the store on the store
    // threads: the loop waits for no store.
    CheckedReport report;
    if (pipeline && !owner_.api_.store.KnowsTokenHash(key)) {
      CheckedReport checked =
          co_await asio::co_spawn(storeWork_.get_executor(), CheckReport(request, body), use_awaitable);
      report = std::move(checked);
    } else {
      report = CheckScoreReport(owner_.api_, TextOf(request[http::field::content_type]),
                                TextOf(request[http::field::authorization]), body);
    }
    if (report.status != 200) {
      status = report.status;
      answer = RefusalAnswer(status, report.reason, !keepAlive);
    } else {
      ScoreResult result;
      if (pipeline) {
        ScoreResult piped = co_await ReportThrough(*pipeline, report, UtcNow());
        result = piped;
      } else {
        result = owner_.api_.store.ReportScore(report.board, report.playerId, report.score, UtcNow());
      }
      answer = JsonAnswer(200, ScoreAnswer(result), !keepAlive);
    }
  } catch (const StoreError& e) {
    std::fprintf(stderr, "holdout-server: POST %s: %s\n", path.c_str(), e.what());
    status = 503;
    // A Redis failover takes seconds: clients back off from here.
    answer = RefusalAnswer(503, "storage unavailable", !keepAlive, "Retry-After: 1\r\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "holdout-server: POST %s: %s\n", path.c_str(), e.what());
    status = 500;
    answer = RefusalAnswer(500, "internal error", !keepAlive);
  }
  if (status != 200 && !key.empty()) limiter.GiveBack(key);
  owner_.LogRequest("POST", path, status);
  co_return answer;
}

void ServicesServer::Transport::Forget(const ConnectionPtr& c) {
  std::lock_guard lock(connectionsMutex_);
  connections_.erase(c);
}

asio::awaitable<void> ServicesServer::Transport::AcceptLoop() {
  asio::steady_timer pause(acceptor_.get_executor());
  for (;;) {
    const size_t loop = nextLoop_++ % loops_.size();
    tcp::socket socket(*loops_[loop]);
    beast::error_code ec;
    co_await acceptor_.async_accept(socket, asio::redirect_error(use_awaitable, ec));
    if (owner_.stopping_ || !acceptor_.is_open()) co_return;
    if (ec) {
      // Out of file descriptors or a connection reset while queued: try again shortly.
      pause.expires_after(std::chrono::milliseconds(50));
      co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
      continue;
    }
    socket.set_option(tcp::no_delay(true), ec);  // answers are small: send them at once
    auto executor = socket.get_executor();
    std::unique_lock lock(connectionsMutex_);
    if (static_cast<int>(connections_.size()) >= owner_.settings_.maxConnections) {
      lock.unlock();
      asio::co_spawn(executor, RefuseConnection(std::move(socket)), asio::detached);
      continue;
    }
    auto c = std::make_shared<Connection>(std::move(socket), loop);
    c->address = c->stream.socket().remote_endpoint(ec).address().to_string();
    connections_.insert(c);
    lock.unlock();
    asio::co_spawn(executor, Converse(c), asio::detached);
  }
}

asio::awaitable<void> ServicesServer::Transport::RefuseConnection(tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  owner_.LogRequest("-", "-", 503);
  try {
    co_await RefuseAndClose(stream, 503, "too many connections; try again later");
  } catch (const std::exception&) {
  }
}

asio::awaitable<void> ServicesServer::Transport::RefuseAndClose(beast::tcp_stream& stream, int status,
                                                                 const std::string& reason) {
  beast::error_code ec;
  std::string answer = RefusalAnswer(status, reason, true);
  stream.expires_after(HeaderTime());
  co_await asio::async_write(stream, asio::buffer(answer), asio::redirect_error(use_awaitable, ec));
  if (!ec) {
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream.expires_after(kLingerTime);
    char sink[4096];
    for (size_t drained = 0; !ec && drained < kLingerBytes;)
      drained += co_await stream.async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
  }
  stream.close();
}

asio::awaitable<void> ServicesServer::Transport::Converse(ConnectionPtr c) {
  const ServerSettings& s = owner_.settings_;
  beast::flat_buffer buffer;
  beast::error_code ec;
  bool first = true;
  try {
    while (!owner_.stopping_) {
      // Wait for a request's first byte: a fresh connection has the header
      // time for it, a kept-alive one the idle time.
      if (buffer.size() == 0) {
        c->stream.expires_after(first ? HeaderTime() : std::chrono::seconds(std::max(1, s.keepAliveSeconds)));
        size_t n = co_await c->stream.async_read_some(buffer.prepare(4096), asio::redirect_error(use_awaitable, ec));
        if (ec) break;
        buffer.commit(n);
      }
      first = false;

      // The request line and headers, within their limit and time.
      http::request_parser<http::string_body> parser;
      parser.header_limit(kMaxHeaderBytes);
      parser.body_limit(kMaxBodyBytes);
      c->stream.expires_after(HeaderTime());
      co_await http::async_read_header(c->stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
      std::optional<Refusal> refusal = ec ? RefusalFor(ec) : FramingFault(parser.get());
      if (ec && !refusal) break;  // closed, reset or timed out: nobody to answer
      if (refusal) {
        owner_.LogRequest(ec ? "-" : std::string(parser.get().method_string()),
                          ec ? "-" : std::string(parser.get().target()), refusal->status);
        co_await RefuseAndClose(c->stream, refusal->status, refusal->reason);
        break;
      }

      // The body: each byte that arrives buys time, so a trickle is cut off.
      if (!parser.is_done() && WantsContinue(parser.get())) {
        c->stream.expires_after(HeaderTime());
        co_await asio::async_write(c->stream, asio::buffer(std::string_view("HTTP/1.1 100 Continue\r\n\r\n")),
                                   asio::redirect_error(use_awaitable, ec));
        if (ec) break;
      }
      auto bodyStart = Clock::now();
      double received = 0;
      while (!parser.is_done()) {
        auto allowance = std::chrono::duration<double>(HeaderTime()) +
                         std::chrono::duration<double>(s.minBodyBytesPerSecond > 0 ? received / s.minBodyBytesPerSecond : 0);
        if (s.minBodyBytesPerSecond > 0)
          c->stream.expires_at(bodyStart + std::chrono::duration_cast<Clock::duration>(allowance));
        else
          c->stream.expires_after(HeaderTime());
        received += co_await http::async_read_some(c->stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
        if (ec) break;
      }
      if (ec) {
        std::optional<Refusal> bad = RefusalFor(ec);
        if (bad) {
          owner_.LogRequest(std::string(parser.get().method_string()), std::string(parser.get().target()), bad->status);
          co_await RefuseAndClose(c->stream, bad->status, bad->reason);
        }
        break;
      }

      // The answer, on this thread: a request is complete here, so only its
      // route and store work hold the thread, never a slow client. Handing
      // it to another pool of threads and back cost more than the work.
      c->busy = true;
      bool keepAlive = parser.get().keep_alive() && !owner_.stopping_;
      // A proxy's kept-alive connection carries many clients' requests.
      // (No co_await inside ?: or a larger expression: GCC 12 destroys such
      // temporaries twice.)
      // Blocking store work runs on the store threads, the loop serving on.
      std::string answer;
      ScorePipeline* pipeline = pipelines_.empty() ? nullptr : pipelines_[c->loop].get();
      if (IsScoreReport(parser.get()) && pipeline) {
        std::string reported = co_await AnswerScoreReport(parser.get(), keepAlive, pipeline);
        answer = std::move(reported);
      } else if (IsScoreReport(parser.get())) {
        std::string reported = co_await asio::co_spawn(
            storeWork_.get_executor(), AnswerScoreReport(parser.get(), keepAlive, nullptr), use_awaitable);
        answer = std::move(reported);
      } else {
        std::string routed = co_await asio::co_spawn(
            storeWork_.get_executor(),
            RouterAnswer(parser.get(), ClientAddress(s.trustedProxies, c->address, parser.get()), keepAlive),
            use_awaitable);
        answer = std::move(routed);
      }
      // A large answer (the page's files) may take longer than a small one:
      // each byte buys time at the slowest rate a body may be read at.
      auto writeTime = std::chrono::duration<double>(HeaderTime()) +
                       std::chrono::duration<double>(s.minBodyBytesPerSecond > 0 ? static_cast<double>(answer.size()) / s.minBodyBytesPerSecond : 0);
      c->stream.expires_after(std::chrono::duration_cast<Clock::duration>(writeTime));
      co_await asio::async_write(c->stream, asio::buffer(answer), asio::redirect_error(use_awaitable, ec));
      c->busy = false;
      if (ec || !keepAlive) break;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "holdout-server: connection from %s: %s\n", c->address.c_str(), e.what());
  }
  beast::error_code ignored;
  c->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  c->stream.close();
  Forget(c);
}

ServicesServer::ServicesServer(ServicesStore& store, ConfigRecords config, ServerSettings settings)
    : api_{store, std::move(config)},
      settings_(std::move(settings)),
      http_(std::make_unique<Http>(*this)),
      signUps_(settings_.signUpsPerMinute),
      reports_(settings_.reportsPerMinute),
      transport_(std::make_unique<Transport>(*this)) {
  http_->set_payload_max_length(kMaxBodyBytes);
  http_->set_keep_alive_timeout(std::max(1, settings_.keepAliveSeconds));
  RegisterRoutes(*http_, api_);
  // Answers the server itself makes (no route, bad request line) get the
  // same one-line JSON body as the handlers' refusals.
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

ServicesServer::~ServicesServer() {
  Stop();
  transport_.reset();
}

bool ServicesServer::Bind(std::string& error) {
  if (!settings_.webFolder.empty() && !web_) {
    web_ = WebFiles::Load(settings_.webFolder, error);
    if (!web_) return false;
  }
  if (!settings_.requestLog.empty()) {
    requestLog_.open(settings_.requestLog, std::ios::app);
    if (!requestLog_) {
      error = "cannot open the request log " + settings_.requestLog;
      return false;
    }
  }
  return transport_->Bind(settings_.host, settings_.port, error);
}

bool ServicesServer::Serve() {
  if (stopping_ || port_ <= 0) return stopping_;
  serving_ = true;
  bool ok = transport_->Serve();
  serving_ = false;
  return ok;
}

void ServicesServer::Stop() {
  if (stopping_.exchange(true)) return;
  transport_->Stop();
}

bool ServicesServer::Running() const { return serving_ && !stopping_; }

std::string ServicesServer::AnswerInMemory(const std::string& request) {
  http::request_parser<http::string_body> parser;
  parser.header_limit(kMaxHeaderBytes);
  parser.body_limit(kMaxBodyBytes);
  parser.eager(true);
  beast::error_code ec;
  size_t used = 0;
  bool headerChecked = false;
  while (!parser.is_done()) {
    used += parser.put(asio::buffer(request.data() + used, request.size() - used), ec);
    if (ec == http::error::need_more) {
      ec = {};
      if (used >= request.size()) parser.put_eof(ec);
      if (!ec && used >= request.size() && !parser.is_done()) ec = http::error::partial_message;
    }
    if (ec) break;
    if (parser.is_header_done() && !headerChecked) {
      headerChecked = true;
      if (std::optional<Refusal> refusal = FramingFault(parser.get()))
        return RefusalAnswer(refusal->status, refusal->reason, true);
    }
  }
  if (ec) {
    Refusal refusal = RefusalFor(ec).value_or(Refusal{400, "the request is incomplete"});
    return RefusalAnswer(refusal.status, refusal.reason, true);
  }
  return http_->Answer(parser.get(), ClientAddress(settings_.trustedProxies, "127.0.0.1", parser.get()), false);
}

void ServicesServer::LogRequest(const std::string& method, const std::string& path, int status) {
  if (!requestLog_.is_open()) return;
  // The path is client text: control characters would forge lines.
  std::string shown = path.substr(0, 256);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  std::lock_guard lock(logMutex_);
  requestLog_ << method << ' ' << shown << ' ' << status << '\n' << std::flush;
}

}  // namespace server
