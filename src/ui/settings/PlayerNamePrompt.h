#pragma once
// The name prompt: the first time a score of the player's would go on the
// leaderboard, it asks for the name to show there (pre-filled with the
// current one, "Player" on a new data folder). OK stores the name (when it
// follows the name rules) and reports the score; SKIP, or the back key,
// keeps the name as it is. Either way it is not asked again; the settings
// panel changes the name later.
#include <functional>

#include "platform/ui.h"

namespace holdout {

class PlayerNamePrompt : public Component<PlayerNamePrompt> {
 public:
  // Scene data.
  Ref<Object> pnPrompt;           ///< the prompt (hidden until asked)
  Ref<UiTextField> nameField;
  Ref<UiLabel> lbHint;            ///< says why a name is not taken

  /// True while the name has not been asked on this data folder.
  static bool Due();
  /// Shows the prompt; `then` runs once it is answered (or, unanswered, when
  /// the prompt goes with its scene). A second Ask while showing only replaces `then`.
  void Ask(std::function<void()> then);
  /// OK: takes the field's name when usable; else says why and stays up.
  void Accept();
  /// SKIP or the back key: the name stays as it is.
  void Dismiss();
  bool Showing() const;

  void OnBegin() override;
  void OnDestroyed() override;

 private:
  void Finish();
  std::function<void()> then_;
};

}  // namespace holdout
