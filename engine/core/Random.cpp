#include "engine/core/Random.h"

#include <cmath>

namespace eng {

float Random::Range(float lo, float hi) {
  if (hi < lo) std::swap(lo, hi);
  if (!scripted_.empty()) {
    double v = scripted_.front();
    scripted_.pop_front();
    return static_cast<float>(v < lo ? lo : (v > hi ? hi : v));
  }
  // 24 random bits mapped onto [0, 1] inclusive at both ends.
  uint64_t bits = engine_() >> 40;
  double u = static_cast<double>(bits) / static_cast<double>((1u << 24) - 1);
  return static_cast<float>(lo + (hi - lo) * u);
}

int Random::Range(int lo, int hi) {
  // Returns before the queue is read, so an empty range uses up no scripted value.
  if (hi <= lo) return lo;
  if (!scripted_.empty()) {
    double v = scripted_.front();
    scripted_.pop_front();
    long long n = std::llround(v);
    // For Range(0, 3), a scripted 2.6 rounds to 3 and is clamped to 2.
    return static_cast<int>(n < lo ? lo : (n >= hi ? hi - 1 : n));
  }
  std::uniform_int_distribution<long long> d(lo, static_cast<long long>(hi) - 1);
  return static_cast<int>(d(engine_));
}

int Random::FrameRange(int lo, int hi) {
  if (hi <= lo) return lo;
  if (!scriptedFrames_.empty()) {
    double v = scriptedFrames_.front();
    scriptedFrames_.pop_front();
    long long n = std::llround(v);
    return static_cast<int>(n < lo ? lo : (n >= hi ? hi - 1 : n));
  }
  std::uniform_int_distribution<long long> d(lo, static_cast<long long>(hi) - 1);
  return static_cast<int>(d(frames_));
}

}  // namespace eng
