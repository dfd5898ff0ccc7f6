#include "ui/menu/MenuBestLabel.h"

#include "app/Manager.h"
#include "app/SettingsManager.h"
#include "ui/game/GameOverReport.h"

namespace holdout {

void MenuBestLabel::OnCreate() {
  if (!label) label = Owner().Get<UiLabel>();
}

void MenuBestLabel::OnBegin() {
  Manager* manager = Manager::Instance();
  const int kills = manager ? manager->bestScore : SettingsManager::GetMaxScore();
  const int wave = SettingsManager::GetMaxWave();
  if (kills <= 0 && wave <= 0) {
    Owner().SetActive(false);
    return;
  }
  if (UiLabel* text = label.Get()) text->text = GameOverReport::BestLine(kills, wave);
}

}  // namespace holdout
