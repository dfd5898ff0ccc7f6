#pragma once
// The main menu on any screen shape: PLAY, LEADERBOARD and SETTINGS in a centre column
// and a card on each side (the publisher's games, the promotion). The canvas
// is always 720 units tall, so a narrow screen (4:3, 3:2) leaves the cards
// less width than they need: the centre column then narrows down to
// kNarrowestCentre and the cards shrink, keeping their shape, until each
// fits between its screen edge and the column. A wide screen shows them all
// at full size.
#include "platform/ui.h"

namespace content {

class MenuLayout : public eng::Component<MenuLayout> {
 public:
  static constexpr float kEdge = 40;   ///< units from a card to its screen edge
  static constexpr float kGap = 24;    ///< units from a card to the centre column
  static constexpr float kNarrowestCentre = 330;

  /// The centre column's buttons and the two side cards (scene data).
  eng::Ref<holdout::UiRect> play, leaderboard, settings, leftCard, rightCard;
  float centreWidth = 380;  ///< the column's width where there is room
  float cardWidth = 340;    ///< the wider card's width at full size

  /// Fits the boxes to the canvas's width before the first layout and every frame after. Engine only.
  void OnBegin() override { Fit(); }
  void OnFrame() override { Fit(); }
  void Fit();
};

}  // namespace content
