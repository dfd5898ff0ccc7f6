#pragma once
// The menu's promotion card: a button showing another game's picture that
// opens its store page, following the record in force of the scene's
// RemoteConfigManager (re-read at start and on every remote update).
#include <string>

#include "platform/ui.h"

namespace holdout {

class RemoteConfigManager;

class CrossPromoObject : public Component<CrossPromoObject> {
 public:
  /// Scene data.
  Ref<UiButton> crossPromoButton;
  Ref<UiImage> crossPromoImage;

  /// Listens to the remote configuration's updates while enabled. Engine only.
  void OnEnabled() override;
  void OnDisabled() override;
  /// Listens to the button's clicks, then UpdatePromo. Engine only.
  void OnBegin() override;
  void OnDestroyed() override;

  /// Shows the promoted item (picture "CrossPromoImages/<imagePath>", its
  /// store link), or hides the button when the record is disabled, names no
  /// item in its list, or the item has no store link.
  void UpdatePromo();
  /// Opens the stored link, if any. The button's click.
  void OpenPromoGame();
  /// The link a press opens now ("" for none).
  const std::string& StoreLink() const { return storeLink; }

 private:
  void ShowButton(bool shown);
  std::string storeLink;
  Ref<RemoteConfigManager> remoteConfigManager;
};

}  // namespace holdout
