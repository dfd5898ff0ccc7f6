#include "ui/game/GameOverReport.h"

#include <algorithm>

#include "app/Manager.h"
#include "app/SettingsManager.h"
#include "gameplay/GameLogic.h"
#include "ui/game/GUIGameLogic.h"

namespace holdout {

void GameOverReport::OnEnabled() { GameLogic::OnDead.Add(this, &GameOverReport::Report); }
void GameOverReport::OnDisabled() { GameLogic::OnDead.Remove(this, &GameOverReport::Report); }

void GameOverReport::OnBegin() {
  // The death step saves a beaten best before OnDead, so the bests to beat
  // are the ones this game started with.
  Manager* manager = Manager::Instance();
  bestKillsBefore = manager ? manager->bestScore : SettingsManager::GetMaxScore();
  bestWaveBefore = SettingsManager::GetMaxWave();
  if (Object* badge = spNewBest.Get()) badge->SetActive(false);
}

std::string GameOverReport::WaveAndTime(int wave, DateTime survived) {
  return "WAVE " + std::to_string(wave) + " \u00b7 SURVIVED " + GUIGameLogic::GetFormattedTime(survived);
}

std::string GameOverReport::BestLine(int kills, int wave) {
  return "BEST " + std::to_string(kills) + (kills == 1 ? " KILL" : " KILLS") + " \u00b7 WAVE " + std::to_string(wave);
}

void GameOverReport::Report() {
  GameLogic* game = gameLogic.Get();
  const int kills = game ? game->numKills : 0, wave = game ? game->numWave : 0;
  if (UiLabel* cause = lbCause.Get()) cause->text = CAUSE;
  if (UiLabel* line = lbWaveTime.Get()) line->text = WaveAndTime(wave, game ? game->timeSurvived : DateTime{});
  if (UiLabel* best = lbBest.Get())
    best->text = BestLine(std::max(kills, bestKillsBefore), std::max(wave, bestWaveBefore));
  if (Object* badge = spNewBest.Get()) badge->SetActive(kills > bestKillsBefore);
}

}  // namespace holdout
