#include "ui/game/GUIGameLogic.h"

#include <cstdio>

#include "app/Manager.h"
#include "gameplay/GameLogic.h"
#include "player/FPSController.h"
#include "services/AdsController.h"
#include "services/AnalyticsManager.h"
#include "services/ManagerServices.h"
#include "ui/settings/SettingsPanel.h"
#include "ui/game/StateButton.h"
#include "weapons/Gun.h"

namespace holdout {
namespace {

using BackFunction = AndroidBackButton::AndroidBackButtonFunction;

void SetText(const Ref<UiLabel>& label, const std::string& text) {
  if (UiLabel* l = label.Get()) l->text = text;
}

void Show(const Ref<Object>& object, bool shown) {
  if (Object* o = object.Get()) o->SetActive(shown);
}

// Fills the first "{0}" only: "{0} ZOMBIES KILLED" with 12 gives "12 ZOMBIES KILLED". A pattern
// without the marker comes back unchanged.
std::string Replace(std::string pattern, int value) {
  std::string::size_type at = pattern.find("{0}");
  if (at != std::string::npos) pattern.replace(at, 3, std::to_string(value));
  return pattern;
}

// Null when there is no manager or it has no advert controller; callers that have a follow-up step
// then run it directly instead of waiting for an advert.
AdsController* Ads() {
  Manager* manager = Manager::Instance();
  return manager ? manager->ads.Get() : nullptr;
}

}  // namespace

void GUIGameLogic::OnCreate() { androidBackButton = Owner().Get<AndroidBackButton>(); }

void GUIGameLogic::OnEnabled() {
  if (UiSlider* zoom = slZoom.Get()) zoom->onValueChanged.Add(this, &GUIGameLogic::OnZoomChanged);
  if (UiSlider* look = sensitivitySlider.Get()) look->onValueChanged.Add(this, &GUIGameLogic::ChangeSensitivity);
  GameLogic::OnShowWaveInfo.Add(this, &GUIGameLogic::ShowWaveInfo);
  GameLogic::OnDead.Add(this, &GUIGameLogic::ShowGameOver);
  GameLogic::OnContinue.Add(this, &GUIGameLogic::DisableContinue);
  GameLogic::OnWaveEnded.Add(this, &GUIGameLogic::EnableNumLeft);
  GameLogic::OnWaveStarted.Add(this, &GUIGameLogic::DisableNumLeft);
  // Remembered so that OnDisabled leaves the same controller it joined, whatever the manager
  // refers to by then.
  subscribedAds = Ads();
  if (AdsController* ads = subscribedAds.Get())
    ads->OnRewardedAvailabilityChange.Add(this, &GUIGameLogic::UpdateContinueButton);
}

void GUIGameLogic::OnDisabled() {
  if (UiSlider* zoom = slZoom.Get()) zoom->onValueChanged.Remove(this, &GUIGameLogic::OnZoomChanged);
  if (UiSlider* look = sensitivitySlider.Get()) look->onValueChanged.Remove(this, &GUIGameLogic::ChangeSensitivity);
  GameLogic::OnShowWaveInfo.Remove(this, &GUIGameLogic::ShowWaveInfo);
  GameLogic::OnDead.Remove(this, &GUIGameLogic::ShowGameOver);
  GameLogic::OnContinue.Remove(this, &GUIGameLogic::DisableContinue);
  GameLogic::OnWaveEnded.Remove(this, &GUIGameLogic::EnableNumLeft);
  GameLogic::OnWaveStarted.Remove(this, &GUIGameLogic::DisableNumLeft);
  if (AdsController* ads = subscribedAds.Get())
    ads->OnRewardedAvailabilityChange.Remove(this, &GUIGameLogic::UpdateContinueButton);
  subscribedAds = nullptr;
}

void GUIGameLogic::OnBegin() {
  SetText(lbScore, "0");
  if (UiSlider* look = sensitivitySlider.Get()) {
    // The slider's notification applies the value. A stored value equal to the
    // slider's own would not notify and leave the aim at its built-in
    // sensitivity, so that case is applied here.
    float before = look->Value();
    look->SetValue(Store().GetFloat(Manager::KEY_SENSITIVITY, 0.5f));
    if (look->Value() == before) ChangeSensitivity(look->Value());
  }
  // The display is polled five times a second instead of every frame, so its numbers can trail the
  // game by about 0.2 seconds.
  CallRepeating(&GUIGameLogic::UpdateGUI, 0.2f, 0.2f);
  // The aim zone blinks every 0.4 seconds until the call below stops it after 5 seconds, which
  // leaves room for about twelve flips.
  CallRepeating(&GUIGameLogic::UpdateZone, 0.4f, 0.4f);
  CallAfter(&GUIGameLogic::CancelUpdateZone, 5.0f);
}

void GUIGameLogic::UpdateGUI() {
  GameLogic* game = gameLogic.Get();
  if (!game) return;
  SetText(lbNumWaves, "WAVE " + std::to_string(game->numWave));
  SetText(lbNumKills, std::to_string(game->numKills));
  SetText(lbTimeSurvived, GetFormattedTime(game->timeSurvived));
  SetText(lbNumLeft, std::to_string(game->getZombiesLeft()) + " LEFT");
  SetText(lbScore, std::to_string(game->totalScore));
  // The rifle lowers its scope by itself to reload: the zoom slider goes with it.
  Gun* rifle = gun.Get();
  UiSlider* zoom = slZoom.Get();
  if (rifle && zoom && zoom->Owner().ActiveSelf() != rifle->Zooming) ShowScopeControls();
}

std::string GUIGameLogic::GetFormattedTime(DateTime time) {
  char text[16];
  // Zero padding keeps the width steady: 1 minute 5 seconds reads "01.05".
  std::snprintf(text, sizeof text, "%02d.%02d", time.Minute(), time.Second());
  return text;
}

void GUIGameLogic::UpdateZone() {
  if (Object* zone = spAimZone.Get()) zone->SetActive(!zone->ActiveSelf());
}

void GUIGameLogic::CancelUpdateZone() {
  CancelCalls(&GUIGameLogic::UpdateZone);
  // Hidden explicitly, because the number of flips so far decides whether the blinking stopped on
  // visible or hidden.
  Show(spAimZone, false);
}

void GUIGameLogic::ShowWaveInfo() {
  if (GameLogic* game = gameLogic.Get()) SetText(lbInfoWave, "WAVE " + std::to_string(game->numWave));
  // The label's whole object is switched, not just its text, so the number is written first and
  // the banner appears already up to date.
  if (UiLabel* banner = lbInfoWave.Get()) banner->Owner().SetActive(true);
  CallAfter(&GUIGameLogic::HideWaveInfo, 1.8f);
}

void GUIGameLogic::HideWaveInfo() {
  if (UiLabel* banner = lbInfoWave.Get()) banner->Owner().SetActive(false);
}

void GUIGameLogic::EnableNumLeft() {
  if (UiLabel* left = lbNumLeft.Get()) left->Owner().SetActive(true);
}

void GUIGameLogic::DisableNumLeft() {
  if (UiLabel* left = lbNumLeft.Get()) left->Owner().SetActive(false);
}

void GUIGameLogic::Shot() {
  if (GameLogic* game = gameLogic.Get()) game->Shot();
}

void GUIGameLogic::Scope() {
  if (GameLogic* game = gameLogic.Get()) game->Scope();
  ShowScopeControls();
}

void GUIGameLogic::ShowScopeControls() {
  Gun* rifle = gun.Get();
  bool zooming = rifle && rifle->Zooming;
  if (UiSlider* zoom = slZoom.Get()) zoom->Owner().SetActive(zooming);
  Show(spMiniAIM, !zooming);
  Show(spRealScope, zooming);
}

void GUIGameLogic::OnZoomChanged(float value) {
  if (Gun* rifle = gun.Get()) rifle->SetZoom(value);
}

void GUIGameLogic::ShowSettings() {
  if (SettingsPanel* settings = Engine().FindFirst<SettingsPanel>()) settings->Open(pnPause.Get());
}

void GUIGameLogic::ChangeSensitivity(float value) {
  if (FPSController* aim = fpsController.Get()) {
    // The added 1 keeps the aim moving at the slider's lowest end: 0 gives 1, 0.5 gives 5.5 and 1
    // gives 10.
    aim->sensitivityX = value * 9.0f + 1.0f;
    aim->sensitivityY = value * 9.0f + 1.0f;
  }
  // Stored even when there is no aim controller, so the choice is kept for the next game.
  Store().SetFloat(Manager::KEY_SENSITIVITY, value);
}

void GUIGameLogic::SetBackAction(BackFunction action) {
  if (AndroidBackButton* router = androidBackButton.Get()) router->androidBackFunction = action;
}

void GUIGameLogic::ShowPause() {
  if (Manager* manager = Manager::Instance()) manager->isGamePaused = true;
  SetTimeScale(0);
  Show(pnPause, true);
}

void GUIGameLogic::HidePause() {
  if (Manager* manager = Manager::Instance()) manager->isGamePaused = false;
  SetTimeScale(1);
  Show(pnPause, false);
}

void GUIGameLogic::ShowHUD() { Show(pnHUD, true); }
void GUIGameLogic::HideHUD() { Show(pnHUD, false); }
void GUIGameLogic::HidePanelHUD() { Show(pnHUD, false); }

void GUIGameLogic::Pause() {
  ShowPause();
  HideHUD();
  if (Manager* manager = Manager::Instance()) manager->isGamePaused = true;
  SetTimeScale(0);
  // The back key now undoes the pause, and Resume sets it back to Pause, so repeated presses
  // alternate between the two.
  SetBackAction(BackFunction::Resume);
}

void GUIGameLogic::Resume() {
  HidePause();
  ShowHUD();
  if (Manager* manager = Manager::Instance()) manager->isGamePaused = false;
  SetTimeScale(1);
  SetBackAction(BackFunction::Pause);
}

void GUIGameLogic::ShowGameOver() {
  if (Gun* rifle = gun.Get()) rifle->Owner().SetActive(false);
  HidePanelHUD();
  GameLogic* game = gameLogic.Get();
  // Both texts are filled in before the advert is requested, so they are ready whenever the panel
  // opens. Without a game they show 0.
  SetText(lbZombiesKilled, Replace(ZOMBIES_KILLED, game ? game->numKills : 0));
  SetText(lbFinalScore, Replace(SCORE, game ? game->totalScore : 0));
  if (screamClip) Audio().PlayAtPoint(screamClip, Vec3(0));
  // The game has ended, so the back key must not keep the pause action it had during play.
  SetBackAction(BackFunction::None);
  Manager* manager = Manager::Instance();
  if (AnalyticsManager* analytics = manager ? manager->analyticsManager.Get() : nullptr)
    analytics->SendMaxWave(game ? game->numWave : 0);
  // The interstitial may close after this screen was destroyed; the reference then gives null and
  // the callback does nothing.
  Ref<GUIGameLogic> self = this;
  auto show = [self] {
    if (GUIGameLogic* screen = self.Get()) screen->ShowPnGameOver();
  };
  // The panel opens from the callback, so it stays closed until the interstitial is gone, or opens
  // at once when none is ready.
  if (AdsController* ads = Ads()) ads->ShowInterstitial(AdsController::INTERSTITIAL_GAME_OVER_PLACEMENT, show);
  else show();
}

void GUIGameLogic::ShowPnGameOver() { Show(pnGameOver, true); }
void GUIGameLogic::ShowLoading() { Show(pnLoading, true); }
void GUIGameLogic::HideLoading() { Show(pnLoading, false); }

void GUIGameLogic::UpdateContinueButton(bool available) {
  // Availability can still change after the continue is used, and without this test a late change
  // would activate the button again.
  if (continueDisabled) return;
  StateButton* button = btContinue.Get();
  if (!button) return;
  if (available) button->Activate();
  else button->Deactivate();
}

void GUIGameLogic::DisableContinue() {
  if (StateButton* button = btContinue.Get()) button->Owner().SetActive(false);
  // Set even when the button is missing. Nothing in this class clears it, so it lasts as long as
  // this screen object.
  continueDisabled = true;
}

void GUIGameLogic::Continue() {
  ShowLoading();
  GameLogic* game = gameLogic.Get();
  int wave = game ? game->numWave : 0, kills = game ? game->numKillsLastWave : 0, score = game ? game->scoreLastWave : 0;
  Ref<GUIGameLogic> self = this;
  auto reward = [self, wave, kills, score] {
    // The game is reloaded: the loading panel stays up until it is, whichever
    // of the reward and the close comes first.
    if (GUIGameLogic* screen = self.Get()) screen->continueGranted = true;
    if (Manager* manager = Manager::Instance()) manager->SetPlayerContinue(wave, kills, score);
    Engine().LoadScene(Manager::SCENE_GAME);
  };
  auto close = [self] {
    if (GUIGameLogic* screen = self.Get(); screen && !screen->continueGranted) screen->HideLoading();
  };
  if (AdsController* ads = Ads()) ads->ShowRewarded(AdsController::REWARDED_CONTINUE_PLACEMENT, reward, close);
  else close();
}

void GUIGameLogic::Menu() {
  // Nothing of the game runs behind the advert: it stands still, as paused
  // (which also keeps the bullet camera off the time scale), until the menu
  // loads. The back key has nothing to resume meanwhile.
  if (Manager* manager = Manager::Instance()) manager->isGamePaused = true;
  SetTimeScale(0);
  SetBackAction(BackFunction::None);
  Show(pnPause, false);
  ShowLoading();
  auto toMenu = [] {
    // The manager outlives the scene: the pause flag must not reach the menu
    // and the next game.
    if (Manager* manager = Manager::Instance()) manager->isGamePaused = false;
    SetTimeScale(1);
    Engine().LoadScene(Manager::SCENE_MENU);
  };
  if (AdsController* ads = Ads()) ads->ShowInterstitial(AdsController::INTERSTITIAL_MENU_PLACEMENT, toMenu);
  else toMenu();
}

void GUIGameLogic::MenuPause() { Menu(); }

void GUIGameLogic::Retry() {
  // Restored before the reload so that the new game does not start with time stopped.
  SetTimeScale(1);
  Manager* manager = Manager::Instance();
  // Sent before the scene is replaced; a retry counts as a game start of its own, and a missing
  // analytics manager does not hold it up.
  if (AnalyticsManager* analytics = manager ? manager->analyticsManager.Get() : nullptr) analytics->SendGameStart();
  Engine().LoadScene(Manager::SCENE_GAME);
}

void GUIGameLogic::ShowLeaderboard() {
  Manager* manager = Manager::Instance();
  // Without a manager or its leaderboard service the press has no effect.
  if (ManagerServices* services = manager ? manager->managerServices.Get() : nullptr) services->ShowLeaderboard();
}

}  // namespace holdout
