#include "ui/menu/AndroidBackButton.h"

#include "ui/game/GUIGameLogic.h"

namespace holdout {

void AndroidBackButton::OnBegin() { logicGame = Owner().Get<GUIGameLogic>(); }

void AndroidBackButton::OnFrame() {
  if (!TouchInput().BackPressed()) return;
  using F = AndroidBackButtonFunction;
  GUIGameLogic* game = logicGame.Get();
  switch (androidBackFunction) {
    case F::Pause:
      if (game) game->Pause();
      break;
    case F::Resume:
      if (game) game->Resume();
      break;
    // The menu screen's actions: that screen has no controller in this
    // build yet, so they find none to call, like any action of another scene.
    case F::ShowExitPanel:
    case F::HideExitPanel:
    case F::HideMoreGames:
    case F::HideRatePanel:
    case F::None: break;
  }
}

}  // namespace holdout
