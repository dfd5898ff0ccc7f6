#include "app/SettingsManager.h"

#include <limits>

#include "app/Manager.h"
#include "platform/engine.h"

namespace holdout {

int SettingsManager::GetMaxScore() { return Store().GetInt(KEY_BEST_SCORE, 0); }

void SettingsManager::SaveMaxScore(int newScore) {
  if (Manager* m = Manager::Instance()) m->bestScore = newScore;
  // Another game on the same data folder may have saved a higher best meanwhile;
  // the file keeps the higher of the two.
  Store().SetMaxInt(KEY_BEST_SCORE, newScore);
}

int SettingsManager::GetMaxWave() { return Store().GetInt(KEY_BEST_WAVE, 0); }

void SettingsManager::SaveMaxWave(int wave) {
  if (wave > GetMaxWave()) Store().SetMaxInt(KEY_BEST_WAVE, wave);
}

int SettingsManager::GetRateCounter() { return Store().GetInt(KEY_RATE_COUNTER, 0); }

void SettingsManager::SetRateCounter() {
  // The stored count is outside input: at the largest int it stays there.
  const int counter = Store().GetInt(KEY_RATE_COUNTER, 0);
  Store().SetInt(KEY_RATE_COUNTER, counter < std::numeric_limits<int>::max() ? counter + 1 : counter);
}

bool SettingsManager::GetRatePressedOneTime() { return GetBool(KEY_RATE_PRESSED_ONE_TIME, false); }

void SettingsManager::SetRatePressedOneTime(bool firstTimeValue) { SetBool(KEY_RATE_PRESSED_ONE_TIME, firstTimeValue); }

bool SettingsManager::GetBool(const std::string& key, bool defaultValue) {
  int value = Store().GetInt(key, defaultValue ? 1 : 0);
  if (value == 0) return false;
  if (value == 1) return true;
  Log::Error("Error retrieving bool " + key + " from the persisted store");
  return defaultValue;
}

void SettingsManager::SetBool(const std::string& key, bool value) { Store().SetInt(key, value ? 1 : 0); }

}  // namespace holdout
