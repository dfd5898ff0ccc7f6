#pragma once
// The game service of the store: leaderboards with their own screen. It is
// configured, initialised and then activated, which makes it the active
// social platform (social.h) that scores are reported to.
#include <string>

#include "platform/ServiceSlot.h"
#include "platform/social.h"

namespace holdout {

/// How the game service client is set up. The game uses the defaults.
struct GameServicesConfig {
  bool debugLogging = false;  ///< the client's own diagnostic lines
};

class GameServices {
 public:
  virtual ~GameServices() = default;
  /// Prepares the client with `config`. Call once before Activate.
  virtual void Initialize(const GameServicesConfig& config) = 0;
  /// Switches the client's diagnostic lines on or off.
  virtual void SetDebugLogging(bool on) = 0;
  /// Makes this service the active social platform (SocialPlatforms::Current).
  virtual void Activate() = 0;
  /// Opens the service's leaderboard screen for `boardId` over the game.
  virtual void ShowLeaderboard(const std::string& boardId) = 0;
};

/// No game service: activating it leaves the default social platform active.
class NullGameServices : public GameServices {
 public:
  void Initialize(const GameServicesConfig&) override {}
  void SetDebugLogging(bool) override {}
  void Activate() override {}
  void ShowLeaderboard(const std::string&) override {}
};

using GameServicesSlot = ServiceSlot<GameServices, NullGameServices>;

}  // namespace holdout
