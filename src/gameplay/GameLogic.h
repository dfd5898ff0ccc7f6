#pragma once
// The controller of one game: the endless waves, kills, score and time
// survived, the player's death and the continue. One per game scene, on the
// object named "GameLogic".
#include "gameplay/DateTime.h"
#include "platform/engine.h"

namespace holdout {

class AS_ActionCamera;
class GunHandle;
class Spawner;

using GameLogicEvents = Notification<>;

class GameLogic : public Component<GameLogic> {
 public:
  static constexpr float WAVE_LENGTH = 30.0f;
  static constexpr float PAUSE_BEFORE_WAVE = 4.0f;

  Ref<AS_ActionCamera> actionCamera;
  bool isAlive = true;
  int numWave = 0;
  int numKills = 0;
  int numKillsLastWave = 0;
  DateTime timeSurvived;
  Ref<Spawner> zombieSpawner;
  int totalScore = 0;
  int scoreLastWave = 0;

  static inline GameLogicEvents OnShowWaveInfo;
  static inline GameLogicEvents OnWaveStarted;
  static inline GameLogicEvents OnWaveEnded;
  static inline GameLogicEvents OnDead;
  static inline GameLogicEvents OnContinue;

  /// Zombies spawned and not yet dead.
  int getZombiesLeft() const;
  /// The player's death: submits a new best kill count, keeps the best wave, raises OnDead.
  /// Its caller runs it at most once per game.
  void OnDeadPlayer();
  void Shot();
  void Scope();
  void Zoom();
  void UpdateScore(int score, Vec3 point);

  void OnEnabled() override;
  void OnDisabled() override;
  void OnBegin() override;

  // Exposed for tests.
  float WaveTimer() const { return waveTimer; }
  bool WaveInProgress() const { return waveInProgress; }
  GunHandle* GetGunHandle() const { return gunHandle.Get(); }

 private:
  Routine WaveRoutine();
  void SurvivalTick();

  Ref<GunHandle> gunHandle;
  float waveTimer = 0;
  bool waveInProgress = false;
};

/// Turns its object about the vertical axis at 100 degrees per game second.
class Rotate : public Component<Rotate> {
 public:
  void OnBegin() override { angles = Owner().LocalEuler(); }
  void OnFrame() override {
    angles.y += 100.0f * DeltaTime();
    Owner().SetLocalEuler(angles);
  }

 private:
  Vec3 angles{0};
};

}  // namespace holdout
