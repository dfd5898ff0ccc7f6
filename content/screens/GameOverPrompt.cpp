/*
 * Draws the game-over screen straight to the display every frame, once the run has ended. The
 * OnDead event leads to OnGameOver, which puts the rifle away, reports the wave reached and asks
 * for an advert. The advert's callback stamps shownSince_, and a negative value there means that
 * the screen is not due yet. OnDrawPictures waits for that stamp, then fades everything in.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "content/screens/Screens.h"
#include "content/screens/TextLayout.h"
#include "app/Manager.h"
#include "services/AdsController.h"
#include "services/AnalyticsManager.h"
#include "gameplay/GameLogic.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"

namespace content {

// If no GameLogic exists yet, the reference stays empty and both OnGameOver and OnDrawPictures
// search again.
void GameOverPrompt::OnBegin() { logic_ = GetWorld().FindFirst<holdout::GameLogic>(); }

// OnDead belongs to the class and outlives this object, so each Add needs the matching Remove in
// OnDisabled.
void GameOverPrompt::OnEnabled() { holdout::GameLogic::OnDead.Add(this, &GameOverPrompt::OnGameOver); }

void GameOverPrompt::OnDisabled() { holdout::GameLogic::OnDead.Remove(this, &GameOverPrompt::OnGameOver); }

void GameOverPrompt::OnGameOver() {
  // A repeated event stops here, so the wave is reported and the advert requested once per prompt.
  if (asked_) return;
  asked_ = true;
  eng::World& world = GetWorld();
  if (!logic_) logic_ = world.FindFirst<holdout::GameLogic>();
  // The rifle is put away (its object goes inactive); a new game reloads
  // the scene, which brings it back.
  if (eng::Object* player = world.FindByTag(holdout::Manager::TAG_PLAYER))
    if (auto* guns = player->Get<holdout::GunHandle>())
      if (holdout::Gun* gun = guns->CurrentGun.Get()) gun->Owner().SetActive(false);
  holdout::Manager* manager = holdout::Manager::Instance();
  if (holdout::AnalyticsManager* analytics = manager ? manager->analyticsManager.Get() : nullptr)
    if (holdout::GameLogic* logic = logic_.Get()) analytics->SendMaxWave(logic->numWave);
  // The prompt waits for the game-over advert; its callback runs at once when none is ready.
  eng::Ref<GameOverPrompt> self = this;
  // The callback may run after the scene is gone, so it holds a Ref instead of a plain pointer and
  // does nothing once that is empty. If called twice, it keeps the first time.
  auto show = [self] {
    if (GameOverPrompt* prompt = self.Get(); prompt && prompt->shownSince_ < 0)
      prompt->shownSince_ = prompt->GetWorld().GetClock().realTime;
  };
  // Without a manager or an adverts service nobody would call back, so the screen is released
  // directly.
  if (holdout::AdsController* ads = manager ? manager->ads.Get() : nullptr)
    ads->ShowInterstitial(holdout::AdsController::INTERSTITIAL_GAME_OVER_PLACEMENT, show);
  else
    show();
}

void GameOverPrompt::OnDrawPictures() {
  eng::World& world = GetWorld();
  if (!logic_) logic_ = world.FindFirst<holdout::GameLogic>();
  holdout::GameLogic* logic = logic_.Get();
  if (!logic || logic->isAlive || shownSince_ < 0) return;
  const double now = world.GetClock().realTime;
  // The fade takes one second, and the alphas below are scaled by it: after 0.4 s the dim has 0.6
  // * 0.4 = 0.24.
  const float fade = std::clamp(static_cast<float>(now - shownSince_), 0.0f, 1.0f);
  const float w = static_cast<float>(world.GetScreen().width), h = static_cast<float>(world.GetScreen().height);

  eng::Pictures::SetColor(eng::Vec4(0.08f, 0.0f, 0.0f, 0.6f * fade));
  eng::Pictures::Draw(eng::Rect{0, 0, w, h}, nullptr);
  // Text sizes follow the window's height within limits: 720 gives 108 here, while 100 would give
  // 15 and is raised to 20.
  const int big = static_cast<int>(std::clamp(h * 0.15f, 20.0f, 320.0f));
  DrawTextCentred("GAME OVER", big, true, w * 0.5f, h * 0.33f, eng::Vec4(0.92f, 0.16f, 0.1f, fade),
                  eng::Vec4(0, 0, 0, 0.8f * fade), big * 0.05f);
  const int mid = static_cast<int>(std::clamp(h * 0.05f, 12.0f, 120.0f));
  std::string stats = "Kills " + std::to_string(logic->numKills) + "     Score " + std::to_string(logic->totalScore);
  DrawTextCentred(stats, mid, true, w * 0.5f, h * 0.5f, eng::Vec4(1.0f, 0.92f, 0.8f, fade), eng::Vec4(0, 0, 0, 0.7f * fade),
                  mid * 0.07f);
  // A run that ended before the first wave gets no line about waves.
  if (logic->numWave > 0) {
    const int small = static_cast<int>(std::clamp(h * 0.034f, 10.0f, 90.0f));
    DrawTextCentred("You held out until wave " + std::to_string(logic->numWave), small, false, w * 0.5f, h * 0.58f,
                    eng::Vec4(1.0f, 0.85f, 0.7f, 0.85f * fade), eng::Vec4(0, 0, 0, 0.6f * fade), small * 0.08f);
  }
  const int prompt = static_cast<int>(std::clamp(h * 0.04f, 10.0f, 96.0f));
  // The prompt's alpha swings between 0.4 and 1.0 about every two seconds (2 pi / 3.2).
  float pulse = (0.7f + 0.3f * std::cos(static_cast<float>(now) * 3.2f)) * fade;
  DrawTextCentred("Press Enter to play again", prompt, true, w * 0.5f, h * 0.76f, eng::Vec4(1, 0.95f, 0.85f, pulse),
                  eng::Vec4(0, 0, 0, 0.7f * pulse), prompt * 0.08f);
  DrawTextCentred("L  Leaderboard", static_cast<int>(prompt * 0.7f), false, w * 0.5f, h * 0.84f,
                  eng::Vec4(1.0f, 0.85f, 0.7f, 0.8f * fade), eng::Vec4(0, 0, 0, 0.6f * fade), prompt * 0.06f);
  // The colour is shared drawing state, so it is put back to white for whatever draws next.
  eng::Pictures::SetColor(eng::Vec4(1));
}

}  // namespace content
