#pragma once
// The application-wide manager: created in the loading scene, kept across
// every scene load. Carries the build's platform, the service components,
// the best kill count, the in-game pause flag and the continue hand-over.
#include "app/MySingleton.h"

namespace holdout {

class AdsController;
class ManagerServices;
class AnalyticsManager;

class Manager : public MySingleton<Manager> {
 public:
  enum class Platform { Android = 0, iOS = 1, Amazon = 2 };

  // Vocabulary shared by the whole game.
  static constexpr const char* COPPA_ALREADY_SHOWED = "key_coppa";
  static constexpr const char* KEY_SENSITIVITY = "keySensitivity";
  static constexpr const char* TAG_PLAYER = "Player";
  static constexpr const char* TAG_ENEMY = "Enemy";
  static constexpr int SCENE_LOADING = 0;
  static constexpr int SCENE_MENU = 1;
  static constexpr int SCENE_GAME = 2;
  /// The store package identifier (one value for both stores); a build setting.
  static constexpr const char* GOOGLE_PLAY_ID = "com.holdout.sniper";
  static constexpr const char* GAME_CIRCLE_ID = GOOGLE_PLAY_ID;

  Platform platform = Platform::Android;
  Ref<AdsController> ads;
  bool isGamePaused = false;
  Ref<ManagerServices> managerServices;
  Ref<AnalyticsManager> analyticsManager;
  int bestScore = 0;
  int numWaveToContinue = 0;
  int numKillsToContinue = 0;
  int scoreToContinue = 0;

  /// Stores the three values and marks a continue as pending.
  void SetPlayerContinue(int numWaveToContinue, int numKillsToContinue, int scoreToContinue);
  /// Whether a continue is pending; clears it in the same call.
  bool IsPlayerContinue();
  /// Loads the menu scene (despite its name).
  void GoToGame();
  /// Text form, used by the loading scene's touch of the singleton.
  std::string ToString() const { return Owner().Name() + " (Manager)"; }

  void OnCreate() override;
  void OnBegin() override;

 private:
  bool playerContinue = false;
};

}  // namespace holdout
