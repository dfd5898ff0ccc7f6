#pragma once
// Requests a minute per key (a client address, a player), as token buckets:
// each key may spend up to its minute's allowance at once, and the allowance
// refills evenly over the minute.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  /// `perMinute` of 0 or less lets every request through.
  explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}

  /// Spends one request of `key`'s allowance. 0 when it was there; otherwise
  /// the whole seconds until one is (at least 1), and nothing is spent.
  /// Any thread.
  int Take(const std::string& key, Clock::time_point now = Clock::now());
  /// Gives back a request taken by Take (one that did not count after all).
  void GiveBack(const std::string& key);

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  void Refill(Bucket& bucket, Clock::time_point now) const;
  /// Forgets the keys whose allowance is whole again (they are as new).
  void Prune(Clock::time_point now);

  const int perMinute_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  Clock::time_point lastPrune_{};
};

}  // namespace server
