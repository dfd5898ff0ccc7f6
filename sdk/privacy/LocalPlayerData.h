#pragma once
// The player's data kept in the data folder, deleted on request: the scores
// and the player row of services.db, its outbox, credentials (the sign-in)
// and fetched boards, and the analytics log with its rotated file. The
// settings store is left alone (it holds the settings themselves and the
// withdrawn consent).
//
// Online, the server keeps the player's scores, events and token too; the
// authenticated DELETE /v1/players/me route that removes them is not served
// yet. When it is, the online session sends it from here with the kept
// credentials before they are deleted.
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
