#pragma once
// Opening a link with the operating system: the desktop's opener is started
// directly (no shell) for the few schemes the game uses; anything else is
// refused and logged. Every link asked for is recorded, so headless runs and
// tests can read what would have been opened.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/World.h"

namespace eng {

/// Why `url` may not be handed to the operating system, or empty when it may:
/// the scheme must be https, http, market or amzn (any case), and the text
/// may hold no control characters, spaces or quotes.
std::string LinkRefusal(std::string_view url);

/// The address a browser opens for `url` in a new tab, or empty when the page
/// may not open it: an https link as it is; a store link to its store's web
/// page (market://details?id=X to Google Play's, amzn://apps/android?p=X to
/// Amazon's, X a package name); anything else is refused.
std::string WebAddress(std::string_view url);

/// The world's link opener: records every request, and launches the system
/// opener only once launching is switched on (the windowed game does; headless
/// runs and tests do not).
class LinkOpener : public FrameModule {
 public:
  /// The world's opener, made on first use with launching off.
  static LinkOpener& Of(World& world);

  /// Records `url`; refuses it with a warning when `LinkRefusal` says so,
  /// else starts the system opener if launching is on. Never waits for the
  /// opener; returns false when refused or when the opener could not start.
  /// Main thread.
  bool Open(const std::string& url);

  /// Launch the system opener from now on (default off).
  void SetLaunching(bool on) { launching_ = on; }
  bool Launching() const { return launching_; }

  /// Every link asked for, in order, refused ones included.
  const std::vector<std::string>& Requested() const { return requested_; }
  /// The links accepted (launched, or that would have been).
  const std::vector<std::string>& Opened() const { return opened_; }

  /// The program started for a link ("xdg-open" by default; tests point it
  /// elsewhere). Looked up on PATH.
  void SetOpenerProgram(std::string program) { program_ = std::move(program); }

 private:
  bool Launch(const std::string& url);

  bool launching_ = false;
  std::string program_ = "xdg-open";
  std::vector<std::string> requested_;
  std::vector<std::string> opened_;
};

}  // namespace eng
