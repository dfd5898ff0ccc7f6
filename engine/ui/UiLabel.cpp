#include "engine/ui/UiLabel.h"

#include <cmath>

#include "engine/ui/Text.h"

namespace eng {
namespace {

float Aligned(UiLabel::Align align, float box, float content) {
  switch (align) {
    case UiLabel::Align::Start: return 0;
    case UiLabel::Align::Centre: return (box - content) * 0.5f;
    case UiLabel::Align::End: return box - content;
  }
  return 0;
}

}  // namespace

std::shared_ptr<const Picture> UiLabel::Rendered(float unitsPerPixel) const {
  if (text.empty() || !(fontSize > 0) || !(unitsPerPixel > 0)) return nullptr;
  int pixels = static_cast<int>(std::lround(fontSize / unitsPerPixel));
  auto picture = RenderText(text, pixels, bold);
  return picture && picture->width > 0 ? picture : nullptr;
}

void UiLabel::Paint(UiPainter& painter) {
  const UiRect* box = Box();
  float upp = painter.UnitsPerPixel();
  auto picture = Rendered(upp);
  if (!box || !picture) return;
  Vec2 content = Vec2(picture->width, picture->height) * upp;
  Vec2 boxSize = box->LayoutSize();
  Rect at{Aligned(horizontal, boxSize.x, content.x), Aligned(vertical, boxSize.y, content.y), content.x, content.y};
  auto offset = [&](Vec2 d) { return Rect{at.x + d.x, at.y + d.y, at.width, at.height}; };
  if (effect == Effect::Outline) {
    // Eight copies around the text make an even rim at any glyph shape.
    float w = effectSize;
    for (Vec2 d : {Vec2(-w, 0), Vec2(w, 0), Vec2(0, -w), Vec2(0, w), Vec2(-w, -w) * 0.7f, Vec2(w, -w) * 0.7f,
                   Vec2(-w, w) * 0.7f, Vec2(w, w) * 0.7f})
      painter.Quad(*box, offset(d), picture, effectColor);
  } else if (effect == Effect::Shadow) {
    painter.Quad(*box, offset(Vec2(effectSize, -effectSize)), picture, effectColor);
  }
  painter.Quad(*box, at, picture, color);
}

}  // namespace eng
