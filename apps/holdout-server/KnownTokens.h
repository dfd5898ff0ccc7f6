#pragma once
// Token hashes of the players met so far, by player id, shared by the worker
// threads. A token never changes, so a hash once read stays right, also with
// several servers on one store; the store stays the truth, and a miss only
// costs one read of it. A deleted player's hash is forgotten by the server
// that deleted it; the stores refuse what another server still lets through
// for it (the writes check that the player exists).
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace server {

class KnownTokens {
 public:
  /// How many hashes are kept; past that the memory starts afresh.
  static constexpr size_t kLimit = 100000;

  std::optional<std::string> Find(const std::string& playerId) const {
    std::shared_lock lock(mutex_);
    auto it = hashes_.find(playerId);
    if (it == hashes_.end()) return std::nullopt;
    return it->second;
  }
  void Remember(const std::string& playerId, const std::string& tokenHash) {
    std::unique_lock lock(mutex_);
    if (hashes_.size() >= kLimit) hashes_.clear();  // a bound, not a policy
    hashes_[playerId] = tokenHash;
  }
  /// Forgets one player's hash (the player was deleted).
  void Forget(const std::string& playerId) {
    std::unique_lock lock(mutex_);
    hashes_.erase(playerId);
  }
  /// Forgets every hash (after the store itself was emptied).
  void Clear() {
    std::unique_lock lock(mutex_);
    hashes_.clear();
  }

 private:
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, std::string> hashes_;
};

}  // namespace server
