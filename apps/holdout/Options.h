#pragma once
// The game binary's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  /// The most frames one run may take: a longer one is refused, not started.
  static constexpr long long kMaxFrames = 10'000'000;
  /// The range of --dt in seconds; the clock cuts longer frames to kMaxDt.
  static constexpr double kMinDt = 0.0001;
  static constexpr double kMaxDt = 1.0 / 3.0;
  bool headless = false;
  std::optional<long long> frames;
  std::optional<double> seconds;
  double dt = 1.0 / 60.0;
  bool dtGiven = false;  ///< --dt was given: a window's frames advance by dt too, not by the time they take
  uint64_t seed = 1;
  int scene = 0;
  int wave = 0;
  std::string dataDir;
  bool autoplay = false;
  /// --aim: true (mouse, the default) captures the pointer while playing and aims by its motion;
  /// false (drag) makes the mouse a finger, for trying the phone controls.
  bool mouseAim = true;
  bool fullscreen = false;
  int width = 1280;
  int height = 720;
  std::string screenshotPath;
  double screenshotAt = -1;
  long long benchFrames = 0;
  long long benchWarmUpFrames = 0;  ///< --bench-warm-up: frames drawn before the measured ones
  int crowd = 0;
  std::string inputScript;  ///< --input-script: timed input to replay
  std::string recordInput;  ///< --record-input: where to write the session's input
  std::string dumpLayout;   ///< --dump-layout: where to write the screen's elements at the end
  // The offline services (unset: the environment, else their defaults).
  std::optional<std::string> playerName;
  std::optional<double> adFill;
  std::optional<double> adLoadSeconds;
  double adInterstitialGap = 120;  ///< --ad-interstitial-gap: seconds from one interstitial to the next, at least
  std::string servicesUrl;  ///< the services server; empty: the services work offline
  std::string platform;  ///< --platform: android, amazon or ios; empty: the build's own
  bool acceptConsent = false;  ///< store the consent panel's answer before the first scene (tests, benchmarks)
  /// --quality: the graphics quality to store before the first scene (PlayerSettings::Quality); -1 leaves it.
  int quality = -1;
  bool help = false;
};

struct ParseResult {
  Options options;
  std::string error;  ///< empty when the line was understood
};

/// Reads the arguments after the program name. Numbers must be plain decimals;
/// a value out of range, or a run longer than Options::kMaxFrames, is refused
/// with a one-line error (main exits with status 2). `servicesUrlFromEnv`
/// (HOLDOUT_SERVICES_URL) is the services address when --services-url is not
/// given; both are checked alike.
ParseResult ParseOptions(const std::vector<std::string>& args, const char* servicesUrlFromEnv = nullptr);
/// Empty when `url` is a usable services address (http:// or https://, a host,
/// no spaces or control characters); otherwise what is wrong with it.
std::string ServicesUrlError(const std::string& url);
/// The text of --help.
std::string HelpText();

}  // namespace app
