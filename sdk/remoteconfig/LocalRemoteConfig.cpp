/*
 * Moves configuration values through three stages: an answer lands in fetched_, Activate promotes
 * it to active_, and GetValue reads active_ before defaults_. A separate copy in cached_ answers
 * repeated fetches, so activating does not use it up.
 */
#include "sdk/remoteconfig/LocalRemoteConfig.h"

#include "engine/core/World.h"
#include "sdk/remote/RemoteLink.h"

namespace sdk {

// Merges into the earlier defaults: a repeated key is overwritten, and keys not named here stay.
void LocalRemoteConfig::SetDefaults(const std::map<std::string, std::string>& defaults) {
  for (auto& [key, value] : defaults) defaults_[key] = value;
}

std::shared_ptr<holdout::FetchTask> LocalRemoteConfig::Fetch() {
  auto task = std::make_shared<Task>();
  reason_ = holdout::FetchFailureReason::None;
  const double now = eng::World::Get().GetClock().realTime;
  // A negative time means no answer yet. One that arrived at 100 s serves fetches until just
  // before 400 s.
  if (cachedAt_ >= 0 && now - cachedAt_ < kCacheSeconds) {
    fetched_ = cached_;
    hasFetched_ = true;
    status_ = holdout::FetchStatus::Success;
    task->done = true;
    return task;
  }
  status_ = holdout::FetchStatus::Pending;
  // The weak pointer lets the service go away during a fetch; the task still completes. It needs
  // the service to be owned by a shared_ptr, or the result is discarded.
  CurrentRemoteLink().FetchConfig([weak = weak_from_this(), task](ConfigFetch result) {
    task->done = true;
    auto self = weak.lock();
    if (!self) return;
    if (result.ok) {
      self->cached_ = result.records;
      self->cachedAt_ = eng::World::Get().GetClock().realTime;
      self->fetched_ = std::move(result.records);
      self->hasFetched_ = true;
      self->status_ = holdout::FetchStatus::Success;
      return;
    }
    self->status_ = holdout::FetchStatus::Failure;
    self->reason_ = result.failure == "throttled" ? holdout::FetchFailureReason::Throttled
                    : result.failure == "network" ? holdout::FetchFailureReason::Network
                                                  : holdout::FetchFailureReason::Error;
  });
  return task;
}

bool LocalRemoteConfig::Activate() {
  if (!hasFetched_) return false;
  // Replaces the whole active set, so keys absent from the new answer fall back to their defaults.
  active_ = std::move(fetched_);
  fetched_.clear();
  hasFetched_ = false;
  return true;
}

std::string LocalRemoteConfig::GetValue(const std::string& key) const {
  if (auto it = active_.find(key); it != active_.end()) return it->second;
  if (auto it = defaults_.find(key); it != defaults_.end()) return it->second;
  return "";
}

}  // namespace sdk
