#include "RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace server {
namespace {

// How often the full buckets are forgotten, so the table holds only the keys
// seen within about a minute.
constexpr auto kPruneInterval = std::chrono::seconds(60);

}  // namespace

void RateLimiter::Refill(Bucket& bucket, Clock::time_point now) const {
  double seconds = std::chrono::duration<double>(now - bucket.at).count();
  if (seconds > 0) bucket.tokens = std::min<double>(perMinute_, bucket.tokens + seconds * perMinute_ / 60.0);
  bucket.at = std::max(bucket.at, now);
}

int RateLimiter::Take(const std::string& key, Clock::time_point now) {
  if (perMinute_ <= 0) return 0;
  std::lock_guard lock(mutex_);
  if (now - lastPrune_ >= kPruneInterval) Prune(now);
  auto [it, added] = buckets_.try_emplace(key, Bucket{static_cast<double>(perMinute_), now});
  Bucket& bucket = it->second;
  Refill(bucket, now);
  if (bucket.tokens >= 1.0) {
    bucket.tokens -= 1.0;
    return 0;
  }
  double wait = (1.0 - bucket.tokens) * 60.0 / perMinute_;
  return std::max(1, static_cast<int>(std::ceil(wait)));
}

void RateLimiter::GiveBack(const std::string& key) {
  if (perMinute_ <= 0) return;
  std::lock_guard lock(mutex_);
  auto it = buckets_.find(key);
  if (it != buckets_.end()) it->second.tokens = std::min<double>(perMinute_, it->second.tokens + 1.0);
}

void RateLimiter::Prune(Clock::time_point now) {
  lastPrune_ = now;
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    Refill(it->second, now);
    it = it->second.tokens >= perMinute_ ? buckets_.erase(it) : std::next(it);
  }
}

}  // namespace server
