#pragma once
// The remote-configuration stand-in: defaults, a fetch through the current
// RemoteLink (offline it fails as with no network: status Failure, reason
// Network, and the defaults stay in force), Activate, values as text.
// A fetch completes on the main thread in a later frame, except one started
// while an earlier answer is still fresh (kCacheSeconds): like the remote
// configuration services of phones, that one is answered at once from it,
// so a caller that polls soon after starting a fetch sees it done.
#include <map>
#include <memory>
#include <string>

#include "platform/remoteconfig.h"

namespace sdk {

class LocalRemoteConfig : public holdout::RemoteConfigService,
                          public std::enable_shared_from_this<LocalRemoteConfig> {
 public:
  /// Real seconds a fetched answer serves later fetches without asking again.
  static constexpr double kCacheSeconds = 300;

  void SetDefaults(const std::map<std::string, std::string>& defaults) override;
  std::shared_ptr<holdout::FetchTask> Fetch() override;
  bool Activate() override;
  std::string GetValue(const std::string& key) const override;
  holdout::FetchStatus LastFetchStatus() const override { return status_; }
  holdout::FetchFailureReason LastFetchFailureReason() const override { return reason_; }

 private:
  struct Task : holdout::FetchTask {
    bool done = false;
    bool IsCompleted() const override { return done; }
  };
  std::map<std::string, std::string> defaults_, active_, fetched_;
  bool hasFetched_ = false;
  std::map<std::string, std::string> cached_;  // the latest answer that arrived
  double cachedAt_ = -1;                       // the world's real time it arrived; -1: none
  holdout::FetchStatus status_ = holdout::FetchStatus::Pending;
  holdout::FetchFailureReason reason_ = holdout::FetchFailureReason::None;
};

}  // namespace sdk
