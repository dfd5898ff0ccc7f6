#include "ServerOptions.h"

#include <charconv>

namespace server {
namespace {

bool ParsePort(const std::string& text, int lo, int& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= lo && out <= 65535;
}

bool ParseWhole(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= lo && out <= hi;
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
  --events-max N     Redis: analytics events kept, about (default 1000000); older ones
                     are trimmed as new ones arrive
  --retention-days D SQLite: events, and sign-ups that never reached a board, are deleted
                     once older than D days (default 90)
  --config FILE      remote-configuration records: a JSON object of key -> record object
                     (default: the built-in cross-promotion records)
  --threads N        worker threads; each serves one open connection (default 64)
  --request-log FILE append one line per request (method, path, status) to FILE
  --help             show this text

Prints "listening on HOST:PORT" on standard output once it accepts requests.
Stops cleanly on SIGINT or SIGTERM.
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
      size_t colon = v.rfind(':');
      if (colon == std::string::npos || colon == 0 || !ParsePort(v.substr(colon + 1), 1, o.redisPort))
        return r.error = "--redis takes HOST:PORT, not '" + v + "'", r;
      o.redisHost = v.substr(0, colon);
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
    } else if (a == "--request-log") {
      if (!value()) return r;
      o.settings.requestLog = v;
    } else {
      r.error = "unknown option '" + a + "' (see --help)";
      return r;
    }
  }
  return r;
}

}  // namespace server
