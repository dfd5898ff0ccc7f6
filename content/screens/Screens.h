#pragma once
// Full-screen pictures drawn in the picture pass: the
// game-over prompt and the sniper scope's view. Each is a behaviour to put
// on any object of its scene; they only draw (input stays with the
// desktop controls and the touch driver) and read the screen size from the
// world each frame, so resizing just works.
#include <memory>

#include "platform/engine.h"
#include "platform/render.h"

namespace holdout {
class GameLogic;
class GunHandle;
}  // namespace holdout

namespace content {

/// Scene 2: at game over (GameLogic's OnDead) puts the rifle away (the
/// current rifle's object of the player goes inactive), sends the wave
/// reached to analytics and asks the ad controller for the "GAME_OVER"
/// interstitial; when its callback runs (at once when no advert is ready) it
/// darkens the view and shows "GAME OVER", the kills and score, and the
/// blinking "Press Enter to play again" with "L  Leaderboard". Draws nothing
/// while the player lives or without a GameLogic.
class GameOverPrompt : public eng::Component<GameOverPrompt> {
 public:
  /// Finds the GameLogic. Engine only.
  void OnBegin() override;
  void OnEnabled() override;
  void OnDisabled() override;
  /// Queues the pictures, fading them in over a second. Engine only.
  void OnDrawPictures() override;
  /// True once the prompt shows (the game-over interstitial is done with).
  bool Shown() const { return shownSince_ >= 0; }

 private:
  void OnGameOver();
  eng::Ref<holdout::GameLogic> logic_;
  bool asked_ = false;     // the interstitial was asked for this game over
  double shownSince_ = -1;  // wall seconds when the prompt first showed
};

/// Scene 2: while the current rifle of the object tagged "Player" is zoomed
/// in and the game runs (the player alive, no bullet camera showing), covers
/// the screen with the scope's view: black around a round lens with a fine
/// mil-dot reticle. The picture is made once per screen size.
class ScopeOverlay : public eng::Component<ScopeOverlay> {
 public:
  /// Queues the scope picture and the black bars beside it. Engine only.
  void OnDrawPictures() override;

 private:
  bool Showing();
  eng::Ref<holdout::GunHandle> handle_;
  eng::Ref<holdout::GameLogic> logic_;
};

}  // namespace content
