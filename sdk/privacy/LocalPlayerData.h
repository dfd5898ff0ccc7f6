#pragma once
// The player's data kept in the data folder, deleted on request: the scores
// and the player row of services.db, its outbox, credentials (the sign-in)
// and fetched boards, and the analytics log with its rotated file. The
// settings store is left alone (it holds the settings themselves and the
// withdrawn consent).
//
// Online, the server keeps the player's scores, events and token too: each
// kept sign-in becomes a deletion request in the outbox (in the same
// transaction that empties the rest), which the online session sends as
// DELETE /v1/players/me with those credentials, at once when online and
// reachable, else retried, and on a later launch that goes online with that
// server. Nothing else of the player is kept meanwhile.
#include <filesystem>

#include "platform/playerdata.h"

namespace sdk {

class LocalPlayerData : public holdout::PlayerDataService {
 public:
  /// `dataFolder` empty: nothing is kept on disk, nothing to delete.
  explicit LocalPlayerData(std::filesystem::path dataFolder) : folder_(std::move(dataFolder)) {}
  bool DeletePlayerData() override;

 private:
  std::filesystem::path folder_;
};

}  // namespace sdk
