#include "content/screens/MenuLayout.h"

#include <algorithm>

namespace content {

void MenuLayout::Fit() {
  const holdout::UiCanvas* canvas = Owner().GetInAncestors<holdout::UiCanvas>();
  if (!canvas) return;
  const float width = canvas->Size().x;
  // Each side has (width - centre) / 2; a card needs kEdge + its width + kGap of it.
  auto room = [&](float centre) { return (width - centre) * 0.5f - kEdge - kGap; };
  const float centre = std::clamp(width - 2 * (kEdge + kGap + cardWidth), kNarrowestCentre, centreWidth);
  const float scale = std::clamp(room(centre) / cardWidth, 0.1f, 1.0f);
  for (holdout::UiRect* button : {play.Get(), leaderboard.Get(), settings.Get()})
    if (button) button->size.x = centre;
  for (holdout::UiRect* card : {leftCard.Get(), rightCard.Get()})
    if (card) card->scale = eng::Vec2(scale);
}

}  // namespace content
