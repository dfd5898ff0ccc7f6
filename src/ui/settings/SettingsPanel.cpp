#include "ui/settings/SettingsPanel.h"

#include "app/Manager.h"
#include "app/PlayerSettings.h"
#include "platform/playerdata.h"
#include "platform/playername.h"
#include "player/FPSController.h"
#include "services/AdsController.h"
#include "services/AnalyticsManager.h"
#include "services/ManagerServices.h"

namespace holdout {
namespace {

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

const char* QualityName(PlayerSettings::Quality q) {
  switch (q) {
    case PlayerSettings::Quality::Low: return "LOW";
    case PlayerSettings::Quality::Medium: return "MEDIUM";
    case PlayerSettings::Quality::High: return "HIGH";
    case PlayerSettings::Quality::Auto: break;
  }
  return "AUTO";
}

void SetText(const Ref<UiLabel>& label, const char* text) {
  if (UiLabel* l = label.Get()) l->text = text;
}

void SetActive(const Ref<Object>& o, bool on) {
  if (Object* p = o.Get()) p->SetActive(on);
}

}  // namespace

void SettingsPanel::OnBegin() {
  PlayerSettings::ApplyAudio();
  PlayerSettings::ApplyQuality();
  back_ = Engine().FindFirst<AndroidBackButton>();
  if (UiSlider* s = volumeSlider.Get()) s->onValueChanged.Add(this, &SettingsPanel::ChangeVolume);
  if (UiSlider* s = sensitivitySlider.Get()) s->onValueChanged.Add(this, &SettingsPanel::ChangeSensitivity);
  if (UiTextField* field = nameField.Get()) {
    field->maxChars = PLAYER_NAME_MAX_CHARS;
    field->accepts = [](char32_t c) { return !PlayerNameRefuses(c); };
    field->onSubmit.Add(this, &SettingsPanel::ApplyName);
  }
}

void SettingsPanel::OnDestroyed() {
  if (UiSlider* s = volumeSlider.Get()) s->onValueChanged.Remove(this, &SettingsPanel::ChangeVolume);
  if (UiSlider* s = sensitivitySlider.Get()) s->onValueChanged.Remove(this, &SettingsPanel::ChangeSensitivity);
  if (UiTextField* field = nameField.Get()) field->onSubmit.Remove(this, &SettingsPanel::ApplyName);
}

void SettingsPanel::Open(Object* from) {
  if (Showing()) return;
  openedFrom_ = from;
  if (from) from->SetActive(false);
  Refresh();
  if (UiTextField* field = nameField.Get()) field->SetText(PlayerSettings::PlayerName());
  SetActive(pnSettings, true);
  SetActive(pnConfirm, false);
  pending_ = Confirmation::None;
  if (AndroidBackButton* back = back_.Get()) {
    backBefore_ = back->androidBackFunction;
    back->androidBackFunction = AndroidBackButton::AndroidBackButtonFunction::HideSettings;
  }
}

void SettingsPanel::Close() {
  if (!Showing()) return;
  ApplyName();
  SetActive(pnSettings, false);
  SetActive(pnConfirm, false);
  pending_ = Confirmation::None;
  SetActive(openedFrom_, true);
  openedFrom_ = nullptr;
  if (AndroidBackButton* back = back_.Get()) back->androidBackFunction = backBefore_;
}

void SettingsPanel::Back() {
  if (pending_ != Confirmation::None) CancelConfirm();
  else Close();
}

bool SettingsPanel::Showing() const {
  const Object* a = pnSettings.Get();
  const Object* b = pnConfirm.Get();
  return (a && a->ActiveSelf()) || (b && b->ActiveSelf());
}

void SettingsPanel::Refresh() {
  if (UiSlider* s = volumeSlider.Get()) s->SetValueQuietly(PlayerSettings::Volume());
  if (UiSlider* s = sensitivitySlider.Get()) s->SetValueQuietly(PlayerSettings::Sensitivity());
  SetText(lbMuted, OnOff(PlayerSettings::Muted()));
  SetText(lbInvertY, OnOff(PlayerSettings::InvertY()));
  SetText(lbBulletCamera, OnOff(PlayerSettings::BulletCamera()));
  SetText(lbQuality, QualityName(PlayerSettings::GetQuality()));
}

void SettingsPanel::ApplyName() {
  UiTextField* field = nameField.Get();
  if (!field) return;
  field->Blur();
  if (field->text != PlayerSettings::PlayerName() && !PlayerSettings::SetPlayerName(field->text))
    field->SetText(PlayerSettings::PlayerName());
}

void SettingsPanel::ChangeVolume(float value) { PlayerSettings::SetVolume(value); }

void SettingsPanel::ChangeSensitivity(float value) {
  // In the game the pause panel's slider applies it to the aim and stores it.
  if (UiSlider* linked = linkedSensitivity.Get()) linked->SetValue(value);
  else PlayerSettings::SetSensitivity(value);
}

void SettingsPanel::ToggleMute() {
  PlayerSettings::SetMuted(!PlayerSettings::Muted());
  Refresh();
}

void SettingsPanel::ToggleInvertY() {
  const bool invert = !PlayerSettings::InvertY();
  PlayerSettings::SetInvertY(invert);
  for (FPSController* aim : Engine().FindAll<FPSController>()) aim->invertY = invert;
  Refresh();
}

void SettingsPanel::ToggleBulletCamera() {
  PlayerSettings::SetBulletCamera(!PlayerSettings::BulletCamera());
  Refresh();
}

void SettingsPanel::NextQuality() {
  const int next = (static_cast<int>(PlayerSettings::GetQuality()) + 1) % 4;
  PlayerSettings::SetQuality(static_cast<PlayerSettings::Quality>(next));
  Refresh();
}

void SettingsPanel::ShowConfirm(Confirmation what, const char* title, const char* body) {
  pending_ = what;
  SetText(lbConfirmTitle, title);
  SetText(lbConfirmBody, body);
  SetActive(pnSettings, false);
  SetActive(pnConfirm, true);
}

void SettingsPanel::AskWithdrawConsent() {
  ShowConfirm(Confirmation::WithdrawConsent, "WITHDRAW CONSENT?",
              "The leaderboard, adverts and analytics stop now\nand do not start again at the next launch.");
}

void SettingsPanel::AskDeleteData() {
  ShowConfirm(Confirmation::DeleteData, "DELETE MY DATA?",
              "Your scores, unsent reports, analytics log and\nsign-in on this device are deleted, and a server\nyou played on deletes your scores and events.");
}

void SettingsPanel::Confirm() {
  const Confirmation what = pending_;
  if (what == Confirmation::WithdrawConsent) WithdrawConsent();
  else if (what == Confirmation::DeleteData) DeleteData();
  CancelConfirm();
}

void SettingsPanel::CancelConfirm() {
  pending_ = Confirmation::None;
  SetActive(pnConfirm, false);
  SetActive(pnSettings, true);
  Refresh();
}

void SettingsPanel::WithdrawConsent() {
  Store().SetInt(Manager::COPPA_ALREADY_SHOWED, 0);
  Store().Commit();  // the services must not start at the next launch, even after a crash
  if (Manager* manager = Manager::Instance()) {
    if (ManagerServices* services = manager->managerServices.Get()) services->Stop();
    if (AdsController* ads = manager->ads.Get()) ads->Stop();
    if (AnalyticsManager* analytics = manager->analyticsManager.Get()) analytics->Stop();
  }
  Log::Info("Settings: consent withdrawn; the online services are stopped");
}

void SettingsPanel::DeleteData() {
  const bool done = PlayerDataSlot::Current().DeletePlayerData();
  Log::Info(done ? "Settings: the player's data is deleted" : "Settings: some of the player's data could not be deleted");
}

}  // namespace holdout
