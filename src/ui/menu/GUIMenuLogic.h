#pragma once
// The menu scene's controller: the main panel (play, leaderboard, the
// publisher's other games), the exit confirmation behind the back key, the
// loading panel shown while the game scene loads, and the rate prompt offered
// on the 1st, 6th, 11th ... visit to the menu until the player agrees once.
#include <string>

#include "platform/engine.h"
#include "ui/menu/AndroidBackButton.h"

namespace holdout {

class GUIMenuLogic : public Component<GUIMenuLogic> {
 public:
  /// The prompt is offered when the visit counter is a multiple of this.
  static constexpr int RATE_REPEATING_COUNTER = 5;
  /// The publisher's developer name in the store's search (a build setting).
  static inline std::string publisherName = "Holdout Games";

  // Panels, set in the scene.
  Ref<Object> pnMenu;
  Ref<Object> pnLoading;
  Ref<Object> pnMoreGames;
  Ref<Object> pnExit;
  Ref<Object> pnRate;

  /// Finds the back-key router on this object, then RateCount. Engine only.
  void OnCreate() override;

  // Operations for the buttons and the back key. Main thread.
  void ShowLoading();
  /// The loading panel, "game_start" to analytics, then the game scene.
  void GoToGame();
  /// The leaderboard service's screen (nothing without a manager or service).
  void ShowLeaderboard();
  /// Opens the store's search for the publisher's games (every platform).
  void ShowMoreGames();
  void HideMoreGames();
  void ShowExitPanel();
  /// Opens the settings panel over the main panel, which it hides until closed.
  void ShowSettings();
  void HideExitPanel();
  void HideRatePanel();
  void ShowRate();
  /// Opens the store's page of this game (none on iOS), never asks again, closes the prompt.
  void YesRate();
  /// Closes the prompt; it comes back five visits later.
  void NoRate();
  /// Offers the prompt on a visit that is a multiple of 5 until agreed; counts the visit.
  void RateCount();

 private:
  void SetBackAction(AndroidBackButton::AndroidBackButtonFunction action);
  Ref<AndroidBackButton> androidBackButton;
};

}  // namespace holdout
