#include "ui/game/GUIGameButton.h"

#include "ui/game/GUIGameLogic.h"

namespace holdout {

void GUIGameButton::OnBegin() {
  logic = Engine().FindFirst<GUIGameLogic>();
  uiButton = Owner().Get<UiButton>();
  if (UiButton* button = uiButton.Get()) button->onClick.Add(this, &GUIGameButton::OnClick);
}

void GUIGameButton::OnDestroyed() {
  // The button is tested again because it may already be gone when this component is destroyed.
  if (UiButton* button = uiButton.Get()) button->onClick.Remove(this, &GUIGameButton::OnClick);
}

void GUIGameButton::OnClick() {
  GUIGameLogic* screen = logic.Get();
  if (!screen) return;
  using F = ButtonGameFunction;
  switch (function) {
    case F::None:
    case F::Play: break;
    case F::Resume: screen->Resume(); break;
    case F::Menu:
    case F::MenuPause: screen->Menu(); break;
    case F::PlayServices: screen->ShowLeaderboard(); break;
    case F::Retry: screen->Retry(); break;
    case F::Scope: screen->Scope(); break;
    case F::Shoot: screen->Shot(); break;
    case F::Pause: screen->Pause(); break;
    case F::Continue: screen->Continue(); break;
    case F::Settings: screen->ShowSettings(); break;
  }
}

}  // namespace holdout
