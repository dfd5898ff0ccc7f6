/*
 * Keeps the promotion card in step with the remote configuration. UpdatePromo runs at start and on
 * each remote update while enabled, reads the current record and either hides the button or stores
 * the link and sets the picture; a click then opens the stored link. The update listener follows
 * enabling and disabling, while the click listener lasts from OnBegin to OnDestroyed.
 */
#include "ui/menu/CrossPromoObject.h"

#include "ui/menu/RemoteConfigManager.h"

namespace holdout {

void CrossPromoObject::OnEnabled() {
  // Kept in a member so that OnDisabled unsubscribes from the same manager.
  remoteConfigManager = RemoteConfigManager::instance();
  if (RemoteConfigManager* remote = remoteConfigManager.Get())
    remote->OnRemoteUpdated.Add(this, &CrossPromoObject::UpdatePromo);
}

void CrossPromoObject::OnDisabled() {
  if (RemoteConfigManager* remote = remoteConfigManager.Get())
    remote->OnRemoteUpdated.Remove(this, &CrossPromoObject::UpdatePromo);
}

void CrossPromoObject::OnBegin() {
  if (UiButton* button = crossPromoButton.Get()) button->onClick.Add(this, &CrossPromoObject::OpenPromoGame);
  UpdatePromo();
}

void CrossPromoObject::OnDestroyed() {
  if (UiButton* button = crossPromoButton.Get()) button->onClick.Remove(this, &CrossPromoObject::OpenPromoGame);
}

void CrossPromoObject::ShowButton(bool shown) {
  if (UiButton* button = crossPromoButton.Get()) button->Owner().SetActive(shown);
}

void CrossPromoObject::UpdatePromo() {
  RemoteConfigManager* remote = remoteConfigManager.Get();
  // Without a manager the default record applies; it is disabled, so the button is hidden. `item`
  // below points into this local record and must not outlive it.
  CrossPromoData data = remote ? remote->GetCrossPromoData() : CrossPromoData{};
  Log::Info(std::string("[Promo] - Updating promo!. Enabled: ") + (data.enabled ? "True" : "False"));
  if (!data.enabled) {
    ShowButton(false);
    return;
  }
  const CrossPromoItem* item = data.Item();
  if (!item) {
    // A record naming no item of its list (or with no list) promotes nothing.
    Log::Warning("[Promo] - Item " + std::to_string(data.itemIndex) + " is not in the list of " +
                 std::to_string(data.crossPromoItems.size()) + " items; the promo stays hidden");
    ShowButton(false);
    return;
  }
  storeLink = item->storeLink;
  if (storeLink.empty()) {
    ShowButton(false);
    return;
  }
  ShowButton(true);
  if (UiImage* image = crossPromoImage.Get()) {
    // Drops the previous item's picture, so the image doesn't keep it alongside the new path.
    image->picture = nullptr;
    image->path = "CrossPromoImages/" + item->imagePath;
    Log::Info("[Promo] - Showing " + image->path + " for " + storeLink);
  }
}

void CrossPromoObject::OpenPromoGame() {
  if (!storeLink.empty()) OpenLink(storeLink);
}

}  // namespace holdout
