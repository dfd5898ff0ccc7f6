#include "Options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace app {
namespace {

bool ParseInt(const std::string& s, long long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

bool ParseDouble(const std::string& s, double& out) {
  try {
    size_t used = 0;
    out = std::stod(s, &used);
    return used == s.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

}  // namespace

std::string HelpText() {
  return R"(usage: holdout [OPTIONS]

Holds off endless waves of zombies with a scoped rifle.

Options:
  --headless         run the game loop with no window and no audio
  --frames N         stop after N frames
  --seconds S        stop after S seconds of game time
  --dt SECONDS       fixed frame delta of a headless run (default 0.016667)
  --seed N           seed of the random source (default 1)
  --scene N          start in build index N: 0 loading, 1 menu, 2 game (default 0)
  --wave N           start the game scene as a continued game at wave N
  --data-dir DIR     folder of the persisted settings (default $XDG_DATA_HOME/holdout
                     or ~/.local/share/holdout)
  --help             show this text

A headless run prints one JSON summary as the last line of standard output.
Logs go to standard error.
)";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  Options& o = r.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size()) {
        r.error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    long long n = 0;
    double d = 0;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      if (!value(v)) return r;
      if (!ParseInt(v, n) || n < 0) return r.error = "--frames takes a whole number >= 0, not '" + v + "'", r;
      o.frames = n;
    } else if (a == "--seconds") {
      if (!value(v)) return r;
      if (!ParseDouble(v, d) || d < 0) return r.error = "--seconds takes a number >= 0, not '" + v + "'", r;
      o.seconds = d;
    } else if (a == "--dt") {
      if (!value(v)) return r;
      if (!ParseDouble(v, d) || d <= 0 || d > 1) return r.error = "--dt takes seconds in (0, 1], not '" + v + "'", r;
      o.dt = d;
    } else if (a == "--seed") {
      if (!value(v)) return r;
      if (!ParseInt(v, n) || n < 0) return r.error = "--seed takes a whole number >= 0, not '" + v + "'", r;
      o.seed = static_cast<uint64_t>(n);
    } else if (a == "--scene") {
      if (!value(v)) return r;
      if (!ParseInt(v, n) || n < 0 || n > 2) return r.error = "--scene takes 0, 1 or 2, not '" + v + "'", r;
      o.scene = static_cast<int>(n);
    } else if (a == "--wave") {
      if (!value(v)) return r;
      if (!ParseInt(v, n) || n < 1 || n > 100000) return r.error = "--wave takes a wave number >= 1, not '" + v + "'", r;
      o.wave = static_cast<int>(n);
    } else if (a == "--data-dir") {
      if (!value(v)) return r;
      if (v.empty()) return r.error = "--data-dir needs a folder", r;
      o.dataDir = v;
    } else {
      r.error = "unknown option '" + a + "' (see --help)";
      return r;
    }
  }
  if (o.wave > 0 && o.scene != 2) {
    if (o.scene == 0) o.scene = 2;  // --wave implies the game scene
    else r.error = "--wave needs the game scene (--scene 2)";
  }
  return r;
}

}  // namespace app
