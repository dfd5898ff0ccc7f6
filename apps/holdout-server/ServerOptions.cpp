#include "ServerOptions.h"

#include <algorithm>
#include <charconv>
#include <type_traits>
#include <optional>

namespace server {
namespace {

// Accepts only a whole decimal number from lo to 65535: "80x" fails because parsing stops before
// the end, "70000" fails on the range. By then out may already be overwritten, so callers must
// give up on false.
bool ParsePort(const std::string& text, int lo, int& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= lo && out <= 65535;
}

// HOST:PORT with a non-empty host and a port from 1.
bool ParseAddress(const std::string& text, RedisAddress& out) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || !ParsePort(text.substr(colon + 1), 1, out.port)) return false;
  out.host = text.substr(0, colon);
  return true;
}

// A whole number of the setting's own type within bounds.
template <typename T>
bool ParseWhole(const std::string& text, std::type_identity_t<T> lo, std::type_identity_t<T> hi, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= lo && out <= hi;
}

// An option that takes a whole number within bounds, and the setting it sets.
struct Bounded {
  int lo, hi;
  int* target;
};

std::optional<Bounded> BoundedOption(const std::string& name, ServerSettings& s) {
  struct Row {
    const char* name;
    int lo, hi;
    int ServerSettings::*field;
  };
  static const Row kRows[] = {
      {"--io-threads", 1, 64, &ServerSettings::ioThreads},
      {"--max-connections", 1, 1000000, &ServerSettings::maxConnections},
      {"--header-timeout", 1, 3600, &ServerSettings::headerSeconds},
      {"--idle-timeout", 1, 3600, &ServerSettings::keepAliveSeconds},
      {"--min-body-rate", 0, 1 << 30, &ServerSettings::minBodyBytesPerSecond},
      {"--stop-timeout", 0, 3600, &ServerSettings::stopSeconds},
      {"--signup-limit", 0, 1 << 30, &ServerSettings::signUpsPerMinute},
      {"--report-limit", 0, 1 << 30, &ServerSettings::reportsPerMinute},
  };
  for (const Row& row : kRows)
    if (name == row.name) return Bounded{row.lo, row.hi, &(s.*row.field)};
  return std::nullopt;
}

}  // namespace

std::string ServerHelpText() {
  return R"(usage: holdout-server [OPTIONS]

Serves sign-in, leaderboards, analytics events and remote configuration to
the game over HTTP with JSON bodies.

Options:
  --host ADDRESS     address to listen on (default 127.0.0.1)
  --port N           port to listen on; 0 picks a free one (default 8750)
  --db FILE          SQLite database of the services (default holdout-services.db)
  --redis HOST:PORT  keep the services in Redis instead (several servers may share it)
  --redis-sentinel HOST:PORT[,HOST:PORT...]
                     keep them in the Redis primary these sentinels watch, with
                     --redis-master NAME (the name the sentinels monitor it under);
                     follows a failover, and while no primary is reachable answers 503
                     with Retry-After. When the primary has replicas online, a sign-up
                     or score report is acknowledged only once one holds it (WAIT),
                     else answered 503 (the client sends it again)
  --redis-master NAME
                     the primary's name for --redis-sentinel
  --events-max N     Redis: analytics events kept, about (default 1000000); older ones
                     are trimmed as new ones arrive
  --retention-days D SQLite: events, and sign-ups that never reached a board, are deleted
                     once older than D days (default 90)
  --config FILE      remote-configuration records: a JSON object of key -> record object
                     (default: the built-in cross-promotion records)
  --threads N        threads that serve the connections (read the requests, write the
                     answers), and as many that run the routes' store work (default 16)
  --io-threads N     older command lines: at least N threads serve (default 2)
  --max-connections N
                     open connections at most; past it a connection gets 503 and is
                     closed (default 20000)
  --header-timeout S the request line and headers must arrive within S seconds of the
                     connection's opening or the request's first byte (default 10)
  --idle-timeout S   an idle kept-alive connection is closed after S seconds (default 30)
  --min-body-rate B  a body must arrive at B bytes a second at least, after the header
                     timeout's grace; 0 for no minimum (default 1024)
  --stop-timeout S   on SIGINT or SIGTERM, the requests in progress have S seconds to
                     finish before their connections are closed (default 5)
  --signup-limit N   sign-ups a minute from one client address; 0 for no limit (default 600)
  --report-limit N   score reports a minute from one player; 0 for no limit (default 60000)
  --trust-proxy LIST the proxies in front of the server, as ADDRESS[/BITS][,...]:
                     from these peers the client address (for --signup-limit) is the
                     last hop in X-Forwarded-For that is not one of them; from other
                     peers the header is ignored (default: none)
  --request-log FILE append one line per request (method, path, status) to FILE
  --web DIR          also serve the browser build in DIR at / (GET and HEAD; every path
                     outside /v1): the folder's files are read at start, each with its
                     .gz copy for clients that take gzip; names with a content hash
                     (holdout.1a2b3c4d.wasm) are cached for ever, the others revalidated
  --help             show this text

Requests over the limits are refused while they are read: request line and
headers over 8192 bytes get 431, a body over 65536 bytes (however framed) 413,
conflicting framing 400; each such connection is then closed. Sign-ups and
score reports past their limit get 429 with Retry-After.

Prints "listening on HOST:PORT" on standard output once it accepts requests.
Stops cleanly on SIGINT or SIGTERM: stops accepting, finishes the requests in
progress (see --stop-timeout), closes the other connections and exits.
)";
}

ServerOptionsResult ParseServerOptions(const std::vector<std::string>& args) {
  ServerOptionsResult r;
  ServerOptions& o = r.options;
  o.settings.port = 8750;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    auto value = [&]() {
      if (i + 1 >= args.size()) return r.error = a + " needs a value", false;
      v = args[++i];
      if (v.empty()) return r.error = a + " needs a non-empty value", false;
      return true;
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--host") {
      if (!value()) return r;
      o.settings.host = v;
    } else if (a == "--port") {
      if (!value()) return r;
      if (!ParsePort(v, 0, o.settings.port)) return r.error = "--port takes 0 to 65535, not '" + v + "'", r;
    } else if (a == "--db") {
      if (!value()) return r;
      o.db = v;
    } else if (a == "--redis") {
      if (!value()) return r;
      RedisAddress address;
      if (!ParseAddress(v, address)) return r.error = "--redis takes HOST:PORT, not '" + v + "'", r;
      o.redisHost = address.host;
      o.redisPort = address.port;
    } else if (a == "--redis-sentinel") {
      if (!value()) return r;
      o.redisSentinels.sentinels.clear();
      for (size_t begin = 0; begin <= v.size();) {
        size_t end = std::min(v.find(',', begin), v.size());
        RedisAddress address;
        if (!ParseAddress(v.substr(begin, end - begin), address))
          return r.error = "--redis-sentinel takes HOST:PORT[,HOST:PORT...], not '" + v + "'", r;
        o.redisSentinels.sentinels.push_back(address);
        begin = end + 1;
      }
    } else if (a == "--redis-master") {
      if (!value()) return r;
      o.redisSentinels.master = v;
    } else if (a == "--events-max") {
      if (!value()) return r;
      if (!ParseWhole(v, 1000, 1'000'000'000, o.limits.eventsMax))
        return r.error = "--events-max takes 1000 to 1000000000, not '" + v + "'", r;
    } else if (a == "--retention-days") {
      if (!value()) return r;
      int64_t days = 0;
      if (!ParseWhole(v, 1, 36500, days)) return r.error = "--retention-days takes 1 to 36500, not '" + v + "'", r;
      o.limits.retentionDays = static_cast<int>(days);
    } else if (a == "--config") {
      if (!value()) return r;
      o.configFile = v;
    } else if (a == "--threads") {
      if (!value()) return r;
      if (!ParsePort(v, 1, o.settings.threads) || o.settings.threads > 1024)
        return r.error = "--threads takes 1 to 1024, not '" + v + "'", r;
    } else if (std::optional<Bounded> b = BoundedOption(a, o.settings)) {
      if (!value()) return r;
      if (!ParseWhole(v, b->lo, b->hi, *b->target))
        return r.error = a + " takes " + std::to_string(b->lo) + " to " + std::to_string(b->hi) + ", not '" + v + "'", r;
    } else if (a == "--trust-proxy") {
      if (!value()) return r;
      std::string why;
      std::optional<TrustedProxies> proxies = TrustedProxies::Parse(v, why);
      if (!proxies) return r.error = "--trust-proxy takes ADDRESS[/BITS][,...]: " + why, r;
      o.settings.trustedProxies = std::move(*proxies);
    } else if (a == "--request-log") {
      if (!value()) return r;
      o.settings.requestLog = v;
    } else if (a == "--web") {
      if (!value()) return r;
      o.settings.webFolder = v;
    } else {
      r.error = "unknown option '" + a + "' (see --help)";
      return r;
    }
  }
  if (o.redisSentinels.sentinels.empty() != o.redisSentinels.master.empty())
    r.error = "--redis-sentinel and --redis-master go together";
  else if (!o.redisSentinels.sentinels.empty() && !o.redisHost.empty())
    r.error = "--redis is for one Redis, --redis-sentinel for a primary the sentinels watch: give one of them";
  return r;
}

}  // namespace server
