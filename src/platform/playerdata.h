#pragma once
// What the game keeps about the player outside the settings store: the local
// scores, the outbox of undelivered reports, the analytics log and the
// sign-in. The settings panel's "delete my data" reaches it here.
#include <memory>

#include "platform/ServiceSlot.h"

namespace holdout {

class PlayerDataService {
 public:
  virtual ~PlayerDataService() = default;
  /// Deletes the player's data kept on this device; false (logged) when some
  /// of it could not be deleted. A server the player signed in to is asked
  /// to delete the player's scores, events and token too, now when online,
  /// else once the game is next online with it. Main thread.
  virtual bool DeletePlayerData() = 0;
};

/// Nothing is kept: nothing to delete.
class NullPlayerDataService : public PlayerDataService {
 public:
  bool DeletePlayerData() override { return true; }
};

using PlayerDataSlot = ServiceSlot<PlayerDataService, NullPlayerDataService>;

}  // namespace holdout
