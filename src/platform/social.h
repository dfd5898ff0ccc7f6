#pragma once
// The social platform: who the local player is and where scores go. Game
// code reaches the active one through SocialPlatforms::Current(); a game
// service (gameservices.h) makes itself the active platform when activated.
// Before that the engine's default platform answers: it signs nobody in and
// accepts no score.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ServiceSlot.h"

namespace holdout {

class SocialPlatform {
 public:
  virtual ~SocialPlatform() = default;
  /// Signs the local player in; `done(true)` once signed in, `done(false)` on
  /// failure. `done` runs once, on the main thread (possibly later).
  virtual void AuthenticateLocalUser(std::function<void(bool)> done) = 0;
  /// Reports `score` to the leaderboard `boardId`; `done` tells whether it was
  /// accepted. `done` runs once, on the main thread (possibly later).
  virtual void ReportScore(int64_t score, const std::string& boardId, std::function<void(bool)> done) = 0;
  /// The local player's display name from now on: later reports carry it, and
  /// a player already signed in is renamed. Main thread.
  virtual void SetLocalUserName(const std::string& name) { (void)name; }
};

/// The engine's default platform: nobody signed in, no score kept.
class DefaultSocialPlatform : public SocialPlatform {
 public:
  void AuthenticateLocalUser(std::function<void(bool)> done) override {
    if (done) done(false);
  }
  void ReportScore(int64_t, const std::string&, std::function<void(bool)> done) override {
    if (done) done(false);
  }
};

/// The active social platform.
using SocialPlatforms = ServiceSlot<SocialPlatform, DefaultSocialPlatform>;

}  // namespace holdout
