#pragma once
// Static access to the persisted settings: the best score (zombies killed in
// one game) and best wave, the rate-prompt counters and booleans (stored as
// the integers 1 and 0).
#include <string>

namespace holdout {

class SettingsManager {
 public:
  static constexpr const char* KEY_RATE_COUNTER = "keyRateCounter";
  static constexpr const char* KEY_RATE_PRESSED_ONE_TIME = "keyRatePressedOneTime";

  /// "BEST_SCORE", 0 when absent.
  static int GetMaxScore();
  /// Sets Manager's bestScore, then stores the value: this run reads it back
  /// as given (no comparison), but the saved best never goes down, so a higher
  /// best another game on the same data folder saved is kept for the next launch.
  static void SaveMaxScore(int newScore);
  /// "BEST_WAVE": the highest wave any game reached, 0 when absent.
  static int GetMaxWave();
  /// Stores `wave` under "BEST_WAVE" unless the stored best is higher already.
  static void SaveMaxWave(int wave);
  static int GetRateCounter();
  /// Stores the counter plus one (1 when absent); the largest int stays as it is.
  static void SetRateCounter();
  static bool GetRatePressedOneTime();
  static void SetRatePressedOneTime(bool firstTimeValue);
  /// 0 is false, 1 is true; anything else logs an error and gives defaultValue.
  static bool GetBool(const std::string& key, bool defaultValue);
  static void SetBool(const std::string& key, bool value);

 private:
  static constexpr const char* KEY_BEST_SCORE = "BEST_SCORE";
  static constexpr const char* KEY_BEST_WAVE = "BEST_WAVE";
};

}  // namespace holdout
