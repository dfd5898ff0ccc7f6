#pragma once
// A date-and-time value counted in whole seconds from the zero instant
// (00:00:00 of the earliest date). Only the time-of-day parts are shown.
#include <cstdint>

namespace holdout {

struct DateTime {
  int64_t seconds = 0;
  DateTime AddSeconds(int64_t s) const { return DateTime{seconds + s}; }
  int Hour() const { return static_cast<int>((seconds / 3600) % 24); }
  int Minute() const { return static_cast<int>((seconds / 60) % 60); }
  int Second() const { return static_cast<int>(seconds % 60); }
  bool operator==(const DateTime&) const = default;
};

}  // namespace holdout
