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
  Reset(0);
}

void QualityController::Reset(int rung) {
  rung_ = std::clamp(rung, 0, RungCount() - 1);
  window_.clear();
  settle_ = settings_.settleFrames;
  fastWindows_ = 0;
  fastNeeded_ = settings_.fastWindowsToRaise;
  onTrial_ = false;
  windowsHeld_ = 0;
  lastP95_ = 0;
}

void QualityController::MoveTo(int rung) {
  rung_ = rung;
  window_.clear();
  settle_ = settings_.settleFrames;
  fastWindows_ = 0;
}

bool QualityController::Feed(double frameMs) {
  if (!std::isfinite(frameMs) || frameMs < 0) return false;
  if (settle_ > 0) {
    --settle_;
    return false;
  }
  window_.push_back(frameMs);
  if (static_cast<int>(window_.size()) < settings_.windowFrames) return false;
  const size_t k = std::min(window_.size() - 1, static_cast<size_t>(std::ceil(0.95 * static_cast<double>(window_.size()))) - 1);
  std::nth_element(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(k), window_.end());
  const double p95 = window_[k];
  window_.clear();
  lastP95_ = p95;

  const double lower = settings_.budgetMs * settings_.lowerAbove;
  if (p95 > lower) {
    fastWindows_ = 0;
    if (rung_ + 1 >= RungCount()) return false;  // the lowest rung: nothing left to give
    // Just stepped up and already too slow: the rung above waits longer for its next try.
    if (onTrial_) fastNeeded_ = std::min(fastNeeded_ * 2, settings_.maxFastWindowsToRaise);
    onTrial_ = false;
    const int steps = p95 > lower * settings_.farOver ? 2 : 1;
    MoveTo(std::min(rung_ + steps, RungCount() - 1));
    return true;
  }
  if (onTrial_ && ++windowsHeld_ >= settings_.windowsToTrust) {
    onTrial_ = false;
    fastNeeded_ = std::max(settings_.fastWindowsToRaise, fastNeeded_ / 2);
  }
  if (p95 < settings_.budgetMs * settings_.raiseBelow && rung_ > 0) {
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
