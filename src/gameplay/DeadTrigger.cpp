/*
 * Finds the game logic once at start, then reports the player's death when an enemy-tagged
 * collider enters.
 */
#include "gameplay/DeadTrigger.h"

#include "app/Manager.h"
#include "gameplay/GameLogic.h"

namespace holdout {

void DeadTrigger::OnBegin() { logic = Engine().FindFirst<GameLogic>(); }

void DeadTrigger::OnTriggerEntered(eng::Collider& other) {
  GameLogic* game = logic.Get();
  if (game && other.Owner().CompareTag(Manager::TAG_ENEMY) && game->isAlive) game->OnDeadPlayer();
}

}  // namespace holdout
