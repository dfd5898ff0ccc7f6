// holdout_server_load: drives a running services server with concurrent
// clients sending score reports, then checks that the board holds exactly
// what was sent. Prints one JSON line of figures.
//   holdout_server_load --port N [--host H] [--clients 50] [--seconds 10]
//                       [--idle N] [--ca FILE] [--signin-port N]
//   holdout_server_load --free-port      prints a free loopback port and exits
// --idle opens N more connections before the run, each makes one request and
// then idles, kept alive, to the end ("idleOpen": how many the server still
// held open then). --ca speaks HTTPS, trusting the certificate in FILE.
// --signin-port signs the players in at that port of the host over plain
// HTTP (an instance behind a proxy, which limits sign-ups per address).
// "loadCores" is the processor time this program used over the run, in
// cores, beside "loadCoresAllowed", the cores it may run on: when the two
// are close, the load is what limits the figures, not the server.
#include <httplib.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

struct Args {
  std::string host = "127.0.0.1";
  int port = 0;
  int clients = 50;
  double seconds = 10;
  std::string board = "bench";
  int idle = 0;
  std::string ca;  ///< HTTPS when set
  int signInPort = 0;
};

// Each client thread writes only its own element, so no lock is needed; Mismatches reads them
// after the join.
struct Player {
  std::string id, token;
  int64_t lastSent = 0;      // every report rises, so the last one taken is the best
  int64_t lastAccepted = 0;  // the last report answered 200
};

struct ClientResult {
  std::vector<double> latenciesMs;
  int64_t failures = 0;
};

httplib::Client Connect(const Args& a) {
  httplib::Client client(a.ca.empty() ? "http://" + a.host + ":" + std::to_string(a.port)
                                      : "https://" + a.host + ":" + std::to_string(a.port));
  if (!a.ca.empty()) {
    client.set_ca_cert_path(a.ca.c_str());
    client.enable_server_certificate_verification(true);
  }
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_read_timeout(10, 0);
  return client;
}

bool SignIn(const Args& a, int index, Player& p) {
  Args direct = a;
  if (a.signInPort > 0) direct.port = a.signInPort, direct.ca.clear();
  httplib::Client client = Connect(direct);
  auto res = client.Post("/v1/signin", json{{"name", "load-" + std::to_string(index)}}.dump(), "application/json");
  if (!res || res->status != 200) return false;
  json body = json::parse(res->body, nullptr, false);
  p.id = body.value("playerId", "");
  p.token = body.value("token", "");
  return !p.id.empty();
}

// Sends one report at a time, so at most one request per client is in flight. The deadline is
// checked only before a send, so the last request may finish after it.
void Drive(const Args& a, Player& p, Clock::time_point end, ClientResult& out) {
  httplib::Client client = Connect(a);
  httplib::Headers auth{{"Authorization", "Bearer " + p.token}};
  while (Clock::now() < end) {
    // The score rises even after a failure: if 5 fails and 6 is accepted, lastAccepted goes from 4
    // to 6.
    int64_t score = p.lastSent + 1;
    std::string body = json{{"playerId", p.id}, {"leaderboard", a.board}, {"score", score}}.dump();
    auto start = Clock::now();
    auto res = client.Post("/v1/scores", auth, body, "application/json");
    // Recorded before the status is looked at, so failed reports count in the latencies and in the
    // report total too.
    out.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    p.lastSent = score;
    if (res && res->status == 200) p.lastAccepted = score;
    else ++out.failures;
  }
}

// Nearest-rank pick from an ascending list: with 10 samples, q 0.99 gives 8.91 + 0.5, cut to index
// 9, the largest.
double Percentile(std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  size_t at = static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(at, sorted.size() - 1)];
}

/// Players whose best on the server differs from the last report it accepted.
int64_t Mismatches(const Args& a, const std::vector<Player>& players) {
  httplib::Client client = Connect(a);
  // Counts failed checks, not players: one wrong score can count here and again in the top list.
  int64_t wrong = 0;
  for (const Player& p : players) {
    auto res = client.Get(("/v1/leaderboards/" + a.board + "/rank?playerId=" + p.id).c_str());
    json body = res && res->status == 200 ? json::parse(res->body, nullptr, false) : json();
    // A missing score reads as -1, which never equals lastAccepted, as that starts at 0 and only
    // rises.
    if (!body.is_object() || body.value("score", int64_t{-1}) != p.lastAccepted) ++wrong;
  }
  // The top list must hold the same bests in order.
  std::vector<int64_t> sent;
  for (const Player& p : players) sent.push_back(p.lastAccepted);
  // Sorting through reverse iterators gives descending order. Only scores are compared, so the
  // order of tied players does not matter.
  std::sort(sent.rbegin(), sent.rend());
  auto res = client.Get(("/v1/leaderboards/" + a.board + "/top?n=" + std::to_string(std::min<size_t>(100, players.size()))).c_str());
  json top = res && res->status == 200 ? json::parse(res->body, nullptr, false)["entries"] : json();
  // Compares place by place, so an entry from another player shifts those after it. A short list
  // adds one mismatch per absent place.
  for (size_t i = 0; i < std::min<size_t>(100, sent.size()); ++i)
    if (!top.is_array() || i >= top.size() || top[i].value("score", int64_t{-1}) != sent[i]) ++wrong;
  return wrong;
}

/// Connections that each made one request and now idle, kept alive.
class IdleConnections {
 public:
  IdleConnections(const Args& a, int count) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(a.port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = "GET /v1/health HTTP/1.1\r\nHost: " + a.host + "\r\n\r\n";
    for (int i = 0; i < count; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      if (fd < 0) break;
      timeval wait{5, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      char answer[512];
      if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
          send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()) ||
          recv(fd, answer, sizeof answer, 0) <= 0 || std::string_view(answer, 12) != "HTTP/1.1 200") {
        close(fd);
        continue;
      }
      fds_.push_back(fd);
    }
  }
  ~IdleConnections() {
    for (int fd : fds_) close(fd);
  }
  int Opened() const { return static_cast<int>(fds_.size()); }
  /// How many the server has not closed.
  int StillOpen() const {
    int open = 0;
    for (int fd : fds_) {
      char byte;
      ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
      open += n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return open;
  }

 private:
  std::vector<int> fds_;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--free-port") return std::printf("%d\n", testing_support::FreeLoopbackPort()), 0;
    if (arg == "--host") a.host = next();
    else if (arg == "--port") a.port = std::atoi(next().c_str());
    else if (arg == "--clients") a.clients = std::max(1, std::atoi(next().c_str()));
    else if (arg == "--seconds") a.seconds = std::max(0.1, std::atof(next().c_str()));
    else if (arg == "--board") a.board = next();
    else if (arg == "--idle") a.idle = std::max(0, std::atoi(next().c_str()));
    else if (arg == "--ca") a.ca = next();
    else if (arg == "--signin-port") a.signInPort = std::atoi(next().c_str());
    else return std::fprintf(stderr, "holdout_server_load: unknown option %s\n", arg.c_str()), 2;
  }
  if (a.port <= 0) return std::fprintf(stderr, "holdout_server_load: --port is required\n"), 2;

  // Every idle connection is a descriptor of ours too.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  IdleConnections idle(a, a.idle);
  if (idle.Opened() < a.idle)
    std::fprintf(stderr, "holdout_server_load: %d of %d idle connections opened\n", idle.Opened(), a.idle);

  std::vector<Player> players(static_cast<size_t>(a.clients));
  for (int i = 0; i < a.clients; ++i)
    if (!SignIn(a, i, players[static_cast<size_t>(i)]))
      return std::fprintf(stderr, "holdout_server_load: sign-in failed at %s:%d\n", a.host.c_str(), a.port), 1;

  std::vector<ClientResult> results(players.size());
  std::vector<std::thread> threads;
  auto start = Clock::now();
  double cpuStart = CpuSeconds();
  auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(a.seconds));
  for (size_t i = 0; i < players.size(); ++i)
    threads.emplace_back([&, i] { Drive(a, players[i], end, results[i]); });
  for (auto& t : threads) t.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  double loadCores = (CpuSeconds() - cpuStart) / elapsed;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  int coresAllowed = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;

  std::vector<double> latencies;
  int64_t failures = 0;
  for (ClientResult& r : results) {
    latencies.insert(latencies.end(), r.latenciesMs.begin(), r.latenciesMs.end());
    failures += r.failures;
  }
  std::sort(latencies.begin(), latencies.end());
  json figures = {{"clients", a.clients},
                  {"seconds", elapsed},
                  {"reports", latencies.size()},
                  {"reportsPerSecond", static_cast<double>(latencies.size()) / elapsed},
                  {"p50Ms", Percentile(latencies, 0.50)},
                  {"p99Ms", Percentile(latencies, 0.99)},
                  {"maxMs", latencies.empty() ? 0 : latencies.back()},
                  {"failed", failures},
                  {"idleOpen", idle.StillOpen()},
                  {"loadCores", loadCores},
                  {"loadCoresAllowed", coresAllowed},
                  {"boardMismatches", Mismatches(a, players)}};
  std::cout << figures.dump() << std::endl;
  return figures["boardMismatches"] == 0 && failures == 0 && idle.StillOpen() == a.idle ? 0 : 1;
}
