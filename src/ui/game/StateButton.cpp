/*
 * Switches a button between its two looks by setting its group's interactivity and alpha and
 * toggling the marker the opposite way; OnBegin must have found the group before Deactivate has an
 * effect.
 */
#include "ui/game/StateButton.h"

namespace holdout {

void StateButton::OnBegin() { canvasGroup = Owner().Get<UiGroup>(); }

void StateButton::Activate() {
  if (UiGroup* group = canvasGroup.Get()) {
    group->interactable = true;
    group->alpha = 1.0f;
  }
  if (Object* marker = graphics.Get()) marker->SetActive(false);
}

void StateButton::Deactivate() {
  UiGroup* group = canvasGroup.Get();
  if (!group) return;
  group->interactable = false;
  group->alpha = 0.6f;
  if (Object* marker = graphics.Get()) marker->SetActive(true);
}

}  // namespace holdout
