#include "Options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

namespace app {
namespace {

// Plain decimal numbers only: digits with at most one decimal point. No sign,
// no spaces, no exponent, no hexadecimal, whatever the C library would take.
bool PlainDecimal(const std::string& s, bool allowPoint) {
  // At least one digit is required, but the point may stand at either end: "5." and ".5" pass,
  // while "", "." and "1.2.3" do not.
  bool digit = false, point = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && allowPoint && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

// The digit check comes first because from_chars alone would take a minus sign. Overflow is
// reported through ec, so a 30-digit number is refused, not wrapped.
bool ParseInt(const std::string& s, long long& out) {
  if (!PlainDecimal(s, false)) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

bool ParseDouble(const std::string& s, double& out) {
  if (!PlainDecimal(s, true)) return false;
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 17000
  // This libc++ (the browser build's) reads no floating point with from_chars;
  // the text is a plain decimal already, which strtod reads the same way in
  // the C locale the page runs in.
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(out);
#else
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
#endif
}

// Fixed notation keeps the number in the form the options themselves accept: 0.0001 prints as
// 0.000100, with no exponent.
std::string Plain(double x) {
  std::ostringstream text;
  text.precision(6);
  text << std::fixed << x;
  return text.str();
}

}  // namespace

// An empty result means the address is acceptable. Otherwise the text is a phrase with no subject,
// because the callers put the variable's or option's name in front: "--services-url" followed by
// "needs a host after the scheme".
std::string ServicesUrlError(const std::string& url) {
  size_t scheme = url.rfind("http://", 0) == 0 ? 7 : url.rfind("https://", 0) == 0 ? 8 : 0;
  if (scheme == 0) return "takes an http:// or https:// address";
  if (url.size() == scheme || url[scheme] == '/' || url[scheme] == ':') return "needs a host after the scheme";
  // Read as unsigned char because, where char is signed, bytes from 0x80 up would be negative and
  // count as control characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return "may not hold spaces or control characters";
  return "";
}

// The limits and defaults in this text are typed out, not taken from the constants in Options, so
// a change to one of them has to be made here and in the messages of ParseOptions too.
std::string HelpText() {
  return R"(usage: holdout [OPTIONS]

Holds off endless waves of zombies with a scoped rifle.

Options:
  --headless         run the game loop with no window and no audio
  --frames N         stop after N frames (at most 10000000)
  --seconds S        stop after S seconds of game time (at most 10000000 frames of --dt;
                     seconds paused count too)
  --dt SECONDS       fixed frame delta, 0.0001 to 0.3333 (a headless run's default 0.016667;
                     a window's frames take their real time unless it is given)
  --seed N           seed of the random source (default 1)
  --scene N          start in build index N: 0 loading, 1 menu, 2 game (default 0)
  --wave N           start the game scene as a continued game at wave N
  --data-dir DIR     folder of the persisted settings (default $XDG_DATA_HOME/holdout
                     or ~/.local/share/holdout)
  --autoplay         let the autoplayer play the game scene through the touch input
  --aim MODE         mouse (default): the pointer is captured while playing and aims;
                     drag: the mouse acts as a finger, as on a phone
  --fullscreen       start fullscreen (F11 or Alt+Enter toggles)
  --windowed         start in a window (default)
  --size WxH         window size (default 1280x720); a headless run lays its screens out
                     for that size too
  --dump-layout F    at the end of the run, write every button, slider, label and image on
                     screen to F as JSON (screen pixels, origin top-left)
  --screenshot PATH  write a PNG of the screen at the game time given by --at
  --at SECONDS       game time of --screenshot, paused seconds included (default: the first
                     frame; the limit of --seconds holds)
  --crowd N          the game scene starts with N zombies already spawned (load tests)
  --input-script F   replay the timed touches and keys in file F (lines such as
                     "2.50 tap 1180 610", "3.00 key Escape", "4.00 drag 200 300 260 300 0.5";
                     seconds since the start, canvas units with the origin bottom-left)
  --record-input F   write this session's touches and keys to F in the same format
  --bench-frames N   after N rendered frames print frame-time median, p95, p99 and
                     draw calls per frame as one JSON line, then exit (at most 10000000)
  --bench-warm-up N  with --bench-frames: draw N frames first and leave them out; with
                     --headless: leave the first N frames out of usPerFrame and maxFrameUs
  --quality Q        store the graphics quality before the first scene, as the settings
                     panel does: auto (default), low, medium or high
  --player-name NAME your name on the leaderboard for this run, never asked for (default
                     $HOLDOUT_PLAYER_NAME, else the name chosen in the game,
                     else "Player")
  --ad-fill F        chance 0..1 that an advert loads (default $HOLDOUT_AD_FILL, else 1)
  --ad-load-seconds S  seconds an advert takes to load (default
                     $HOLDOUT_AD_LOAD_SECONDS, else 1)
  --ad-interstitial-gap S  seconds from one full-screen advert to the next, at least (0 to
                     86400, default 120); none shows in the first 3 minutes of a fresh install
  --services-url URL the services server (leaderboard, analytics, remote configuration),
                     e.g. http://127.0.0.1:8750; default $HOLDOUT_SERVICES_URL, else none:
                     the services then work offline
  --platform P       the store build to play: android (the desktop's default), amazon or
                     ios (store links, the remote-configuration key, the service logo)
  --accept-consent   store the consent panel's acceptance before the first scene, as a
                     player who accepted it earlier (tests and benchmarks of the services)
  --help             show this text

Numbers are plain decimals: digits, with a decimal point where a time is asked
for; no signs, exponents or hexadecimal.

Controls (window; the pointer is captured while playing):
  move the mouse                               aim
  left click, or Space                         fire
  right click, or Z                            raise / lower the scope
  mouse wheel                                  scope magnification (the zoom slider)
  Shift (held)                                 hold breath (steadies the scoped aim)
  Escape                                       back: the exit panel (menu), pause (frees the
                                               pointer) and resume (game)
  a click on a button                          the button (menu, prompts, pause and game-over panels)
  Enter                                        play (menu), retry (game over)
  with --aim drag, or on a touch screen        drag on the left half to aim; the HUD's
                                               buttons and sliders fire, scope and zoom
  L                                            leaderboard (game over)
  Escape, or a click on the close button       close an advert or the leaderboard
  F11, Alt+Enter                               toggle fullscreen
  gamepad: right stick aim, right trigger fire, left trigger (held) scope, bumpers zoom,
    A (held) hold breath, Start pause / resume, B back; d-pad and A in the menus and panels
  F12                                          screenshot into the data folder

A headless run prints one JSON summary as the last line of standard output.
Logs go to standard error.
)";
}

ParseResult ParseOptions(const std::vector<std::string>& args, const char* servicesUrlFromEnv) {
  ParseResult r;
  Options& o = r.options;
  std::map<std::string, std::string> given;  // the text of each time option, for errors
  if (servicesUrlFromEnv && *servicesUrlFromEnv) {
    o.servicesUrl = servicesUrlFromEnv;
    if (std::string why = ServicesUrlError(o.servicesUrl); !why.empty())
      return r.error = "HOLDOUT_SERVICES_URL " + why + ", not '" + o.servicesUrl + "'", r;
  }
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
    // The next argument as a whole number in [lo, hi] (into n), or as a number
    // `accept` takes (into d); otherwise the error says what the option takes.
    auto refuse = [&](const char* takes) {
      r.error = a + " takes " + takes + ", not '" + v + "'";
      return false;
    };
    auto whole = [&](long long lo, long long hi, const char* takes) {
      if (!value(v)) return false;
      return (ParseInt(v, n) && n >= lo && n <= hi) || refuse(takes);
    };
    auto real = [&](auto accept, const char* takes) {
      if (!value(v)) return false;
      given[a] = v;
      return (ParseDouble(v, d) && accept(d)) || refuse(takes);
    };
    auto notNegative = [](double x) { return x >= 0; };
    constexpr long long kNoLimit = std::numeric_limits<long long>::max();
    constexpr long long kMaxFrames = Options::kMaxFrames;
    constexpr double kMinDt = Options::kMinDt, kMaxDt = Options::kMaxDt;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--aim") {
      if (!value(v)) return r;
      if (v != "mouse" && v != "drag") return r.error = "--aim takes mouse or drag, not '" + v + "'", r;
      o.mouseAim = v == "mouse";
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--windowed") {
      o.fullscreen = false;
    } else if (a == "--size") {
      if (!value(v)) return r;
      long long w = 0, h = 0;
      size_t x = v.find('x');
      if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) || w < 160 ||
          h < 120 || w > 16384 || h > 16384)
        return r.error = "--size takes WIDTHxHEIGHT (at least 160x120), not '" + v + "'", r;
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
    } else if (a == "--dump-layout") {
      if (!value(v)) return r;
      if (v.empty()) return r.error = "--dump-layout needs a file path", r;
      o.dumpLayout = v;
    } else if (a == "--screenshot") {
      if (!value(v)) return r;
      if (v.empty()) return r.error = "--screenshot needs a file path", r;
      o.screenshotPath = v;
    } else if (a == "--at") {
      if (!real(notNegative, "game seconds >= 0 as a plain decimal number")) return r;
      o.screenshotAt = d;
    } else if (a == "--crowd") {
      if (!whole(0, 2000, "0 to 2000 zombies")) return r;
      o.crowd = static_cast<int>(n);
    } else if (a == "--input-script" || a == "--record-input") {
      if (!value(v)) return r;
      if (v.empty()) return r.error = a + " needs a file path", r;
      (a == "--input-script" ? o.inputScript : o.recordInput) = v;
    } else if (a == "--bench-frames") {
      if (!whole(1, kMaxFrames, "a whole number from 1 to 10000000")) return r;
      o.benchFrames = n;
    } else if (a == "--bench-warm-up") {
      if (!whole(0, kMaxFrames, "a whole number from 0 to 10000000")) return r;
      o.benchWarmUpFrames = n;
    } else if (a == "--frames") {
      if (!whole(0, kMaxFrames, "a whole number from 0 to 10000000")) return r;
      o.frames = n;
    } else if (a == "--seconds") {
      if (!real(notNegative, "game seconds >= 0 as a plain decimal number")) return r;
      o.seconds = d;
    } else if (a == "--dt") {
      // Longer frames would be cut to the clock's longest delta without a word.
      if (!real([](double x) { return x >= kMinDt && x <= kMaxDt; }, "seconds from 0.0001 to 0.3333 as a plain decimal"))
        return r;
      o.dt = d;
      o.dtGiven = true;
    } else if (a == "--seed") {
      if (!whole(0, kNoLimit, "a whole number >= 0")) return r;
      o.seed = static_cast<uint64_t>(n);
    } else if (a == "--scene") {
      if (!whole(0, 2, "0, 1 or 2")) return r;
      o.scene = static_cast<int>(n);
    } else if (a == "--wave") {
      if (!whole(1, 100000, "a wave number >= 1")) return r;
      o.wave = static_cast<int>(n);
    } else if (a == "--player-name") {
      if (!value(v)) return r;
      if (v.empty() || v.size() > 32) return r.error = "--player-name takes a name of 1 to 32 bytes", r;
      o.playerName = v;
    } else if (a == "--ad-fill") {
      if (!real([](double x) { return x >= 0 && x <= 1; }, "a number from 0 to 1")) return r;
      o.adFill = d;
    } else if (a == "--ad-load-seconds") {
      if (!real([](double x) { return x >= 0 && x <= 3600; }, "seconds from 0 to 3600")) return r;
      o.adLoadSeconds = d;
    } else if (a == "--ad-interstitial-gap") {
      if (!real([](double x) { return x >= 0 && x <= 86400; }, "seconds from 0 to 86400")) return r;
      o.adInterstitialGap = d;
    } else if (a == "--platform") {
      if (!value(v)) return r;
      if (v != "android" && v != "amazon" && v != "ios") return refuse("android, amazon or ios"), r;
      o.platform = v;
    } else if (a == "--accept-consent") {
      o.acceptConsent = true;
    } else if (a == "--quality") {
      if (!value(v)) return r;
      if (v == "auto") o.quality = 0;
      else if (v == "low") o.quality = 1;
      else if (v == "medium") o.quality = 2;
      else if (v == "high") o.quality = 3;
      else return refuse("auto, low, medium or high"), r;
    } else if (a == "--services-url") {
      if (!value(v)) return r;
      if (std::string why = ServicesUrlError(v); !why.empty()) return r.error = "--services-url " + why + ", not '" + v + "'", r;
      o.servicesUrl = v;
    } else if (a == "--data-dir") {
      if (!value(v)) return r;
      if (v.empty()) return r.error = "--data-dir needs a folder", r;
      o.dataDir = v;
    } else {
      r.error = "unknown option '" + a + "' (see --help)";
      return r;
    }
  }
  // A game time that no run of at most kMaxFrames frames of dt reaches is
  // refused rather than run for ever.
  for (const char* name : {"--seconds", "--at"}) {
    auto it = given.find(name);
    if (it == given.end()) continue;
    double time = name == std::string("--seconds") ? *o.seconds : o.screenshotAt;
    if (std::ceil(time / o.dt - 1e-9) > static_cast<double>(Options::kMaxFrames))
      return r.error = std::string(name) + " " + it->second + " at --dt " + Plain(o.dt) +
                       " would take more than 10000000 frames, the most one run may take",
             r;
  }
  if (o.benchWarmUpFrames > 0 && o.benchFrames == 0 && !o.headless)
    r.error = "--bench-warm-up needs --bench-frames or --headless";
  if (o.headless && (!o.screenshotPath.empty() || o.benchFrames > 0))
    r.error = "--screenshot and --bench-frames need the window (drop --headless)";
  if (o.wave > 0 && o.scene != 2) {
    if (o.scene == 0) o.scene = 2;  // --wave implies the game scene
    else r.error = "--wave needs the game scene (--scene 2)";
  }
  return r;
}

}  // namespace app
