#pragma once
// The one seedable source of random numbers. Every draw in the game goes
// through it, so a seed reproduces a run and a test can script outcomes.
#include <cstdint>
#include <deque>
#include <random>

namespace eng {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : engine_(seed), frames_(seed ^ kFrameSalt) {}
  void Seed(uint64_t seed) {
    engine_.seed(seed);
    frames_.seed(seed ^ kFrameSalt);
    scripted_.clear();
    scriptedFrames_.clear();
  }
  /// Uniform real in [lo, hi], both inclusive.
  float Range(float lo, float hi);
  /// Uniform whole number in [lo, hi): upper bound exclusive; returns lo when hi <= lo.
  int Range(int lo, int hi);
  /// Uniform whole number in [lo, hi), as Range, from a stream of its own that
  /// the same seed starts: for draws made every frame (the scope's sway), so
  /// however many frames a stretch of game time takes (slow motion, the frame
  /// delta) the draws of the game's events (spawns, walks, deaths) stay as they
  /// were. It takes the outcomes queued by ScriptFrames, not those of Script.
  int FrameRange(int lo, int hi);
  /// Queues outcomes for the next FrameRange draws, as Script does for the others.
  void ScriptFrames(std::initializer_list<double> values) { scriptedFrames_.insert(scriptedFrames_.end(), values); }
  /// Queues outcomes that the next draws return instead of random ones, in order.
  /// A scripted value is clamped into the range of the draw that takes it.
  void Script(std::initializer_list<double> values) { scripted_.insert(scripted_.end(), values); }
  void ClearScript() { scripted_.clear(); }
  size_t ScriptedLeft() const { return scripted_.size(); }

 private:
  static constexpr uint64_t kFrameSalt = 0x6a09e667f3bcc909ull;
  std::mt19937_64 engine_;
  std::mt19937_64 frames_;
  std::deque<double> scripted_;
  std::deque<double> scriptedFrames_;
};

}  // namespace eng
