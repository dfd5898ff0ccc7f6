#include "ui/menu/AndroidBackButton.h"

#include "ui/game/GUIGameLogic.h"
#include "ui/menu/CoppaPanel.h"
#include "ui/menu/GUIMenuLogic.h"
#include "ui/settings/PlayerNamePrompt.h"
#include "ui/settings/SettingsPanel.h"

namespace holdout {

void AndroidBackButton::OnBegin() {
  logicMenu = Owner().Get<GUIMenuLogic>();
  logicGame = Owner().Get<GUIGameLogic>();
  consentPanel = Engine().FindFirst<CoppaPanel>();
  settingsPanel = Engine().FindFirst<SettingsPanel>();
  namePrompt = Engine().FindFirst<PlayerNamePrompt>();
}

void AndroidBackButton::OnFrame() {
  if (!TouchInput().BackPressed()) return;
  // Quitting from the panel would skip the exit confirmation the menu asks
  // for, and anything else would act on panels hidden behind it.
  if (CoppaPanel* consent = consentPanel.Get(); consent && consent->Showing()) return;
  if (PlayerNamePrompt* prompt = namePrompt.Get(); prompt && prompt->Showing()) return prompt->Dismiss();
  using F = AndroidBackButtonFunction;
  GUIMenuLogic* menu = logicMenu.Get();
  GUIGameLogic* game = logicGame.Get();
  switch (androidBackFunction) {
    case F::None: break;
    case F::ShowExitPanel:
      if (menu) menu->ShowExitPanel();
      break;
    case F::Pause:
      if (game) game->Pause();
      break;
    case F::Resume:
      if (game) game->Resume();
      break;
    case F::HideExitPanel:
      if (menu) menu->HideExitPanel();
      break;
    case F::HideMoreGames:
      if (menu) menu->HideMoreGames();
      break;
    case F::HideRatePanel:
      if (menu) menu->HideRatePanel();
      break;
    case F::HideSettings:
      if (SettingsPanel* settings = settingsPanel.Get()) settings->Back();
      break;
  }
}

}  // namespace holdout
