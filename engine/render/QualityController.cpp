#include "engine/render/QualityController.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng {

std::vector<QualityController::Rung> QualityController::DefaultRungs() {
  return {{1.0f, 0}, {0.875f, 0}, {0.75f, 0}, {0.75f, 1}, {0.625f, 1}, {0.5f, 1}, {0.5f, 2}};
}

QualityController::QualityController() : QualityController(Settings{}) {}

QualityController::QualityController(Settings settings) : settings_(std::move(settings)) {
  if (settings_.rungs.empty()) settings_.rungs = DefaultRungs();
  settings_.windowFrames = std::max(settings_.windowFrames, 1);
  settings_.settleFrames = std::max(settings_.settleFrames, 0);
  settings_.fastWindowsToRaise = std::max(settings_.fastWindowsToRaise, 1);
  settings_.maxFastWindowsToRaise = std::max(settings_.maxFastWindowsToRaise, settings_.fastWindowsToRaise);
  settings_.descentRungs = std::max(settings_.descentRungs, 1);
  Reset(0);
}

void QualityController::Reset(int rung) {
  rung_ = std::clamp(rung, 0, RungCount() - 1);
  window_.clear();
  work_.clear();
  settle_ = settings_.settleFrames;
  fastWindows_ = 0;
  fastNeeded_ = settings_.fastWindowsToRaise;
  onTrial_ = false;
  windowsHeld_ = 0;
  lastP95_ = 0;
  descentFrom_ = floor_ = -1;
  descentMedian_ = floorMedian_ = 0;
}

void QualityController::MoveTo(int rung) {
  rung_ = rung;
  descentGains_ = 0;
  window_.clear();
  work_.clear();
  settle_ = settings_.settleFrames;
  fastWindows_ = 0;
}

namespace {

// The 95th percentile of `values` (not empty); reorders them.
double P95(std::vector<double>& values) {
  const size_t k = std::min(values.size() - 1, static_cast<size_t>(std::ceil(0.95 * static_cast<double>(values.size()))) - 1);
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

// The median of `values` (not empty); reorders them.
double Median(std::vector<double>& values) {
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  return *mid;
}

bool Usable(double ms) { return std::isfinite(ms) && ms >= 0; }

}  // namespace

bool QualityController::Feed(double frameMs) {
  if (!Usable(frameMs)) return false;
  return Take(frameMs, frameMs, false);
}

bool QualityController::FeedShown(double intervalMs, double workMs) {
  if (!Usable(intervalMs) || !Usable(workMs) || intervalMs > settings_.shownLongestMs) return false;
  return Take(intervalMs, workMs, true);
}

bool QualityController::Take(double frameMs, double workMs, bool shown) {
  if (settle_ > 0) {
    --settle_;
    return false;
  }
  window_.push_back(frameMs);
  if (shown) work_.push_back(workMs);
  if (static_cast<int>(window_.size()) < settings_.windowFrames) return false;
  const double p95 = P95(window_);
  const double median = Median(window_);
  const double workP95 = shown && !work_.empty() ? P95(work_) : p95;
  window_.clear();
  work_.clear();
  lastP95_ = p95;
  return Decide(p95, median, workP95, shown);
}

bool QualityController::Decide(double p95, double median, double workP95, bool shown) {
  // A descent under way: done once it has made the frame faster in two
  // windows running (were one lucky window enough, a machine's noise would
  // ratchet the quality down), taken back once it has gone far enough
  // without. Faster is judged by the windows' medians, which noise moves far
  // less than their p95.
  bool confirming = false;  // faster once: hold this rung a window to be sure
  if (descentFrom_ >= 0) {
    if (median < descentMedian_ * (1 - settings_.leastGain)) {
      if (++descentGains_ >= 2) descentFrom_ = -1;
      else confirming = true;
    } else {
      descentGains_ = 0;
      if (rung_ - descentFrom_ >= settings_.descentRungs || rung_ + 1 >= RungCount()) {
        floor_ = descentFrom_, floorMedian_ = descentMedian_;
        descentFrom_ = -1;
        onTrial_ = false;
        MoveTo(floor_);
        return true;
      }
    }
  }
  const double lower = settings_.budgetMs * (shown ? settings_.shownLowerAbove : settings_.lowerAbove);
  if (p95 > lower) {
    fastWindows_ = 0;
    if (confirming) return false;
    if (rung_ + 1 >= RungCount()) return false;  // the lowest rung: nothing left to give
    if (rung_ == floor_) {
      if (median <= floorMedian_ * settings_.retryAbove) return false;  // the rungs below gave nothing
      floor_ = -1;
    }
    // Just stepped up and already too slow: the rung above waits longer for its next try.
    if (onTrial_) fastNeeded_ = std::min(fastNeeded_ * 2, settings_.maxFastWindowsToRaise);
    onTrial_ = false;
    if (descentFrom_ < 0) descentFrom_ = rung_, descentMedian_ = median;
    const int steps = p95 > lower * (shown ? settings_.shownFarOver : settings_.farOver) ? 2 : 1;
    MoveTo(std::min(rung_ + steps, RungCount() - 1));
    return true;
  }
  if (onTrial_ && ++windowsHeld_ >= settings_.windowsToTrust) {
    onTrial_ = false;
    fastNeeded_ = std::max(settings_.fastWindowsToRaise, fastNeeded_ / 2);
  }
  const bool fast = shown ? p95 < settings_.budgetMs * settings_.shownKeepsUpBelow && workP95 < settings_.budgetMs * settings_.raiseBelow
                          : p95 < settings_.budgetMs * settings_.raiseBelow;
  if (fast && rung_ > 0) {
    if (++fastWindows_ >= fastNeeded_) {
      MoveTo(rung_ - 1);
      onTrial_ = true;
      windowsHeld_ = 0;
      return true;
    }
  } else {
    fastWindows_ = 0;
  }
  return false;
}

}  // namespace eng
