#include "ui/menu/GUIMenuButton.h"

#include "ui/menu/GUIMenuLogic.h"

namespace holdout {

void GUIMenuButton::OnBegin() {
  logic = Engine().FindFirst<GUIMenuLogic>();
  uiButton = Owner().Get<UiButton>();
  if (UiButton* button = uiButton.Get()) button->onClick.Add(this, &GUIMenuButton::OnClick);
}

void GUIMenuButton::OnDestroyed() {
  if (UiButton* button = uiButton.Get()) button->onClick.Remove(this, &GUIMenuButton::OnClick);
}

void GUIMenuButton::OnClick() {
  using F = ButtonMenuFunction;
  if (buttonFunction == F::Exit_Yes) {
    QuitApplication();
    return;
  }
  GUIMenuLogic* menu = logic.Get();
  if (!menu) return;
  switch (buttonFunction) {
    case F::None:
    case F::Exit_Yes: break;
    case F::Play: menu->GoToGame(); break;
    case F::PlayServices: menu->ShowLeaderboard(); break;
    case F::MoreGames: menu->ShowMoreGames(); break;
    case F::HideMoreGames: menu->HideMoreGames(); break;
    case F::Exit_No: menu->HideExitPanel(); break;
    case F::Rate_Yes: menu->YesRate(); break;
    case F::Rate_No: menu->NoRate(); break;
    case F::Settings: menu->ShowSettings(); break;
  }
}

}  // namespace holdout
