#pragma once
// The game screen's controller: the heads-up display (wave, kills, time,
// zombies left, score), the wave banner, pause, the loading panel and the
// game-over panel with continue, retry, menu and leaderboard. Forwards the
// fire and scope buttons and the zoom slider to the game and the rifle,
// applies and stores the look sensitivity, and runs the exits from a game:
// the menu (after an interstitial), retry, and one continue per play-through
// (after a rewarded video).
#include <string>

#include "gameplay/DateTime.h"
#include "platform/audio.h"
#include "platform/ui.h"
#include "ui/menu/AndroidBackButton.h"

namespace holdout {

class AdsController;
class FPSController;
class GameLogic;
class Gun;
class StateButton;

class GUIGameLogic : public Component<GUIGameLogic> {
 public:
  static constexpr const char* ZOMBIES_KILLED = "{0} ZOMBIES KILLED";
  static constexpr const char* SCORE = "Score {0}";

  // Set in the scene.
  Ref<Object> pnHUD;
  Ref<Object> pnPause;
  Ref<Object> pnGameOver;
  Ref<Object> pnLoading;
  Ref<UiLabel> lbInfoWave;
  Ref<UiLabel> lbNumKills;
  Ref<UiLabel> lbNumLeft;
  Ref<UiLabel> lbTimeSurvived;
  Ref<UiLabel> lbNumWaves;
  Ref<Object> spRealScope;
  Ref<Object> spMiniAIM;
  Ref<Object> spAimZone;
  Ref<UiSlider> slZoom;
  Ref<UiSlider> sensitivitySlider;
  Ref<UiLabel> lbScore;
  Ref<StateButton> btContinue;
  Ref<UiLabel> lbZombiesKilled;
  Ref<UiLabel> lbFinalScore;
  Ref<Gun> gun;
  Ref<GameLogic> gameLogic;
  eng::ClipRef screamClip;
  Ref<FPSController> fpsController;

  /// Finds the back-key router on this object. Engine only.
  void OnCreate() override;
  /// Subscribes to the sliders, the game's events and the continue's availability. Engine only.
  void OnEnabled() override;
  void OnDisabled() override;
  /// Applies the stored sensitivity and starts the display's timers. Engine only.
  void OnBegin() override;

  // Operations for the buttons, the back key and the notifications. Main thread.
  void Shot();
  void Pause();
  void Resume();
  void Scope();
  void ShowLoading();
  /// Hides the loading panel if it still exists.
  void HideLoading();
  void ShowPnGameOver();
  void Retry();
  void Menu();
  void MenuPause();
  /// Look sensitivity from a slider value in [0, 1]: 1 + 9 x value on both axes; stores the value.
  void ChangeSensitivity(float value);
  void Continue();
  void DisableContinue();
  void ShowLeaderboard();
  /// Opens the settings panel over the pause panel, which it hides until closed.
  void ShowSettings();

  /// Minutes and seconds as "MM.SS", each two digits; hours are dropped.
  static std::string GetFormattedTime(DateTime time);
  /// True once the continue was used in this game (tests).
  bool ContinueDisabled() const { return continueDisabled; }

 private:
  void UpdateGUI();
  /// The zoom slider and the scope sprite while the rifle is zoomed, the small crosshair otherwise.
  void ShowScopeControls();
  void ShowPause();
  void HidePause();
  void ShowHUD();
  void HideHUD();
  void ShowWaveInfo();
  void HideWaveInfo();
  void OnZoomChanged(float value);
  void ShowGameOver();
  void HidePanelHUD();
  void EnableNumLeft();
  void DisableNumLeft();
  void UpdateZone();
  void CancelUpdateZone();
  void UpdateContinueButton(bool available);
  void SetBackAction(AndroidBackButton::AndroidBackButtonFunction action);

  bool continueDisabled = false;
  bool continueGranted = false;  // the rewarded video earned the continue: the game reloads
  Ref<AndroidBackButton> androidBackButton;
  Ref<AdsController> subscribedAds;  // whose availability notification we hear
};

}  // namespace holdout
