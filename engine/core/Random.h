#pragma once
// The one seedable source of random numbers. Every draw in the game goes
// through it, so a seed reproduces a run and a test can script outcomes.
#include <cstdint>
#include <deque>
#include <random>

namespace eng {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : engine_(seed) {}
  void Seed(uint64_t seed) { engine_.seed(seed); scripted_.clear(); }
  /// Uniform real in [lo, hi], both inclusive.
  float Range(float lo, float hi);
  /// Uniform whole number in [lo, hi): upper bound exclusive; returns lo when hi <= lo.
  int Range(int lo, int hi);
  /// Queues outcomes that the next draws return instead of random ones, in order.
  /// A scripted value is clamped into the range of the draw that takes it.
  void Script(std::initializer_list<double> values) { scripted_.insert(scripted_.end(), values); }
  void ClearScript() { scripted_.clear(); }
  size_t ScriptedLeft() const { return scripted_.size(); }

 private:
  std::mt19937_64 engine_;
  std::deque<double> scripted_;
};

}  // namespace eng
