#include "app/Manager.h"

#include "app/PlayerSettings.h"
#include "app/SettingsManager.h"

namespace holdout {

void Manager::SetPlayerContinue(int wave, int kills, int score) {
  numWaveToContinue = wave;
  numKillsToContinue = kills;
  scoreToContinue = score;
  playerContinue = true;
}

// Only the flag is cleared; the three stored values stay readable afterwards.
bool Manager::IsPlayerContinue() {
  bool pending = playerContinue;
  playerContinue = false;
  return pending;
}

void Manager::GoToGame() { Engine().LoadScene(SCENE_MENU); }

void Manager::OnCreate() {
  Engine().KeepAcrossLoads(&Owner());
  bestScore = SettingsManager::GetMaxScore();
  PlayerSettings::ApplyAudio();
  PlayerSettings::ApplyQuality();
}

void Manager::OnBegin() { CallAfter(&Manager::GoToGame, 0.3f); }

}  // namespace holdout
