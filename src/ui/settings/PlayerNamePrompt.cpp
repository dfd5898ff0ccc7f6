#include "ui/settings/PlayerNamePrompt.h"

#include "app/PlayerSettings.h"
#include "platform/playername.h"

namespace holdout {

bool PlayerNamePrompt::Due() { return !PlayerSettings::PlayerNameAsked(); }

void PlayerNamePrompt::OnBegin() {
  if (UiTextField* field = nameField.Get()) {
    field->maxChars = PLAYER_NAME_MAX_CHARS;
    field->accepts = [](char32_t c) { return !PlayerNameRefuses(c); };
    field->onSubmit.Add(this, &PlayerNamePrompt::Accept);
  }
}

void PlayerNamePrompt::OnDestroyed() {
  if (UiTextField* field = nameField.Get()) field->onSubmit.Remove(this, &PlayerNamePrompt::Accept);
  // Unanswered: the score still goes on the board, under the current name.
  if (then_) std::exchange(then_, nullptr)();
}

void PlayerNamePrompt::Ask(std::function<void()> then) {
  then_ = std::move(then);
  if (Showing()) return;
  if (UiTextField* field = nameField.Get()) {
    field->SetText(PlayerSettings::PlayerName());
    field->Focus();
  }
  if (UiLabel* hint = lbHint.Get()) hint->text = "";
  if (Object* p = pnPrompt.Get()) p->SetActive(true);
}

void PlayerNamePrompt::Accept() {
  if (!Showing()) return;
  const UiTextField* field = nameField.Get();
  if (field && !PlayerSettings::SetPlayerName(field->text)) {
    if (UiLabel* hint = lbHint.Get()) hint->text = "Type a name: spaces alone are not one";
    return;
  }
  Finish();
}

void PlayerNamePrompt::Dismiss() {
  if (!Showing()) return;
  PlayerSettings::DismissPlayerNamePrompt();
  Finish();
}

bool PlayerNamePrompt::Showing() const {
  const Object* p = pnPrompt.Get();
  return p && p->ActiveSelf();
}

void PlayerNamePrompt::Finish() {
  if (UiTextField* field = nameField.Get()) field->Blur();
  if (Object* p = pnPrompt.Get()) p->SetActive(false);
  if (then_) std::exchange(then_, nullptr)();
}

}  // namespace holdout
