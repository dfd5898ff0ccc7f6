#pragma once
// Remote configuration: text values by key, with defaults, fetched from the
// services in the background and put in force by Activate.
#include <map>
#include <memory>
#include <string>

#include "platform/ServiceSlot.h"

namespace holdout {

enum class FetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { None, Network, Throttled, Error };

/// The names written to the log ("Success", "Failure", "Pending").
inline const char* FetchStatusName(FetchStatus s) {
  switch (s) {
    case FetchStatus::Success: return "Success";
    case FetchStatus::Failure: return "Failure";
    case FetchStatus::Pending: return "Pending";
  }
  return "Unknown";
}
/// "None", "Network", "Throttled", "Error".
inline const char* FetchFailureReasonName(FetchFailureReason r) {
  switch (r) {
    case FetchFailureReason::None: return "None";
    case FetchFailureReason::Network: return "Network";
    case FetchFailureReason::Throttled: return "Throttled";
    case FetchFailureReason::Error: return "Error";
  }
  return "Unknown";
}

/// A fetch in flight; poll it from the main thread.
class FetchTask {
 public:
  virtual ~FetchTask() = default;
  /// True once the fetch has finished, well or badly (see LastFetchStatus).
  virtual bool IsCompleted() const = 0;
};

class RemoteConfigService {
 public:
  virtual ~RemoteConfigService() = default;
  /// Values in force until a fetched set is activated (and for keys it lacks).
  virtual void SetDefaults(const std::map<std::string, std::string>& defaults) = 0;
  /// Starts a fetch in the background. Never null.
  virtual std::shared_ptr<FetchTask> Fetch() = 0;
  /// Puts the last fetched values in force; false when there was nothing new.
  virtual bool Activate() = 0;
  /// The value in force for `key`, "" when there is none.
  virtual std::string GetValue(const std::string& key) const = 0;
  virtual FetchStatus LastFetchStatus() const = 0;
  virtual FetchFailureReason LastFetchFailureReason() const = 0;
};

/// No remote configuration: defaults only; every fetch fails at once as with no network.
class NullRemoteConfig : public RemoteConfigService {
 public:
  void SetDefaults(const std::map<std::string, std::string>& d) override { values_ = d; }
  std::shared_ptr<FetchTask> Fetch() override {
    struct Done : FetchTask {
      bool IsCompleted() const override { return true; }
    };
    return std::make_shared<Done>();
  }
  bool Activate() override { return false; }
  std::string GetValue(const std::string& key) const override {
    auto it = values_.find(key);
    return it == values_.end() ? "" : it->second;
  }
  FetchStatus LastFetchStatus() const override { return FetchStatus::Failure; }
  FetchFailureReason LastFetchFailureReason() const override { return FetchFailureReason::Network; }

 private:
  std::map<std::string, std::string> values_;
};

using RemoteConfigSlot = ServiceSlot<RemoteConfigService, NullRemoteConfig>;

}  // namespace holdout
