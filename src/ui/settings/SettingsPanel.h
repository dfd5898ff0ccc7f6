#pragma once
// The settings panel, one for the menu (its SETTINGS button) and the pause
// panel (its SETTINGS button): volume and mute, look sensitivity and inverted
// look, the bullet camera, the graphics quality, and privacy (withdraw
// consent, delete my data, each confirmed first) and the leaderboard name. Every change is applied at
// once and stored (PlayerSettings). The panel hides the screen it was opened
// from and shows it again when closed; while it is up the back key closes it
// (or cancels a confirmation).
#include "platform/ui.h"
#include "ui/menu/AndroidBackButton.h"

namespace holdout {

class SettingsPanel : public Component<SettingsPanel> {
 public:
  // Scene data.
  Ref<Object> pnSettings;  ///< the panel (hidden until opened)
  Ref<Object> pnConfirm;   ///< the confirmation of a privacy action
  Ref<UiLabel> lbConfirmTitle;
  Ref<UiLabel> lbConfirmBody;
  Ref<UiSlider> volumeSlider;
  Ref<UiSlider> sensitivitySlider;
  Ref<UiLabel> lbMuted, lbInvertY, lbBulletCamera, lbQuality;
  /// The leaderboard name: taken on Enter and when the panel closes (an
  /// unusable one puts the stored name back).
  Ref<UiTextField> nameField;
  /// In the game, the pause panel's sensitivity slider: moving this panel's
  /// slider moves that one, which applies the sensitivity to the aim. Empty in the menu.
  Ref<UiSlider> linkedSensitivity;

  enum class Confirmation { None, WithdrawConsent, DeleteData };

  /// Applies the stored audio settings and listens to the sliders. Engine only.
  void OnBegin() override;
  void OnDestroyed() override;

  /// Shows the panel with the stored values, hiding `from` (shown again on Close).
  void Open(Object* from);
  /// Hides the panel and shows the screen it was opened from.
  void Close();
  /// The back key: cancels a confirmation, else closes.
  void Back();
  bool Showing() const;

  // The panel's controls. Main thread.
  void ChangeVolume(float value);
  void ChangeSensitivity(float value);
  void ToggleMute();
  void ToggleInvertY();
  void ToggleBulletCamera();
  /// Auto, low, medium, high, auto, ...
  void NextQuality();
  /// Stores the name field's text as the player's name when it follows the name rules.
  void ApplyName();
  void AskWithdrawConsent();
  void AskDeleteData();
  /// Runs the privacy action being confirmed.
  void Confirm();
  void CancelConfirm();
  Confirmation Pending() const { return pending_; }

  /// "key_coppa" 0, and the leaderboard, adverts and analytics stop now.
  static void WithdrawConsent();
  /// Local scores, the outbox, the analytics log and the sign-in are deleted.
  static void DeleteData();

 private:
  void Refresh();
  void ShowConfirm(Confirmation what, const char* title, const char* body);
  Ref<Object> openedFrom_;
  Ref<AndroidBackButton> back_;
  AndroidBackButton::AndroidBackButtonFunction backBefore_ = AndroidBackButton::AndroidBackButtonFunction::None;
  Confirmation pending_ = Confirmation::None;
};

}  // namespace holdout
