#include "gameplay/GameLogic.h"

#include "actioncamera/AS_ActionCamera.h"
#include "app/Manager.h"
#include "app/SettingsManager.h"
#include "gameplay/Spawner.h"
#include "services/ManagerServices.h"
#include "weapons/AS_BulletHiter.h"
#include "weapons/GunHandle.h"

namespace holdout {

int GameLogic::getZombiesLeft() const {
  Spawner* s = zombieSpawner.Get();
  return s ? static_cast<int>(s->zombies.size()) : 0;
}

void GameLogic::OnEnabled() { AS_BulletHiter::OnHitScore.Add(this, &GameLogic::UpdateScore); }

void GameLogic::OnDisabled() {
  CancelCalls(&GameLogic::SurvivalTick);
  AS_BulletHiter::OnHitScore.Remove(this, &GameLogic::UpdateScore);
}

void GameLogic::OnBegin() {
  if (Object* cam = Engine().FindByName("AS_ActionCamera")) actionCamera = cam->Get<AS_ActionCamera>();
  if (Object* player = Engine().FindByTag(Manager::TAG_PLAYER)) gunHandle = player->Get<GunHandle>();
  Manager* manager = Manager::Instance();
  if (manager && manager->IsPlayerContinue()) {
    numWave = manager->numWaveToContinue - 1;
    numKills = manager->numKillsToContinue;
    totalScore = manager->scoreToContinue;
    OnContinue.Raise();
  }
  StartRoutine(WaveRoutine());
  CallRepeating(&GameLogic::SurvivalTick, 2.0f, 1.0f);
}

void GameLogic::SurvivalTick() { timeSurvived = timeSurvived.AddSeconds(1); }

Routine GameLogic::WaveRoutine() {
  for (;;) {
    Spawner* spawner = zombieSpawner.Get();
    if (waveInProgress) {
      waveTimer += DeltaTime();
      if (waveTimer > WAVE_LENGTH) {
        waveTimer = 0;
        waveInProgress = false;
        if (spawner) spawner->StopSpawn();
        OnWaveEnded.Raise();
      }
      co_await NextFrame();
    } else if (!spawner || spawner->ZombiesDead()) {
      co_await WaitSeconds(PAUSE_BEFORE_WAVE);
      numKillsLastWave = numKills;
      scoreLastWave = totalScore;
      numWave += 1;
      OnShowWaveInfo.Raise();
      waveInProgress = true;
      if (Spawner* s = zombieSpawner.Get()) s->StartSpawn();
      OnWaveStarted.Raise();
      co_await NextFrame();
    } else {
      co_await NextFrame();
    }
  }
}

void GameLogic::OnDeadPlayer() {
  isAlive = false;
  if (AS_ActionCamera* cam = actionCamera.Get()) cam->ClearTarget();
  SetTimeScale(1.0f);
  Manager* manager = Manager::Instance();
  if (manager && numKills > manager->bestScore) {
    if (ManagerServices* services = manager->managerServices.Get()) services->SubmitScore(numKills);
  }
  SettingsManager::SaveMaxWave(numWave);
  OnDead.Raise();
}

void GameLogic::Shot() {
  if (GunHandle* g = gunHandle.Get()) g->Shoot();
}
void GameLogic::Scope() {
  if (GunHandle* g = gunHandle.Get()) g->Zoom();
}
void GameLogic::Zoom() {
  if (GunHandle* g = gunHandle.Get()) g->ZoomAdjust(2);
}
void GameLogic::UpdateScore(int score, Vec3) { totalScore += score; }

}  // namespace holdout
