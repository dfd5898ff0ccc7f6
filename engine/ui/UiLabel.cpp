#include "engine/ui/UiLabel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/ui/Text.h"
#include "engine/core/Object.h"
#include "engine/ui/UiCanvas.h"

namespace eng {
namespace {

float Aligned(UiLabel::Align align, float box, float content) {
  // Content larger than the box gives a negative offset when centred: box 100 and content 140 give
  // -20, so it overhangs both sides equally.
  switch (align) {
    case UiLabel::Align::Start: return 0;
    case UiLabel::Align::Centre: return (box - content) * 0.5f;
    case UiLabel::Align::End: return box - content;
  }
  return 0;
}

// Outlines shared by every label showing the same text picture the same way
// (a screen and the next one's title, say), so each is baked once. Main thread.
std::shared_ptr<const Picture> SharedRim(const std::shared_ptr<const Picture>& text, float widthPixels, float opacity) {
  struct Entry {
    std::weak_ptr<const Picture> source;
    std::shared_ptr<const Picture> rim;
  };
  static std::map<std::tuple<const Picture*, float, float>, Entry> rims;
  auto key = std::make_tuple(text.get(), widthPixels, opacity);
  // The key holds a bare address, which a new picture may reuse after the old one is freed. The
  // weak pointer proves the entry was made from this very picture.
  if (auto it = rims.find(key); it != rims.end() && it->second.source.lock() == text) return it->second.rim;
  if (rims.size() >= 64) std::erase_if(rims, [](const auto& kv) { return kv.second.source.expired(); });
  // Emptying the table costs only rebuilding: labels hold their own rim pictures through shared
  // pointers.
  if (rims.size() >= 64) rims.clear();
  auto rim = RenderTextRim(*text, widthPixels, opacity);
  rims[key] = {text, rim};
  return rim;
}

}  // namespace

std::shared_ptr<const Picture> UiLabel::Rendered(float unitsPerPixel) const {
  if (text.empty() || !(fontSize > 0) || !(unitsPerPixel > 0)) return nullptr;
  // 32 units at 0.75 units per pixel is 42.67, rendered at 43 pixels.
  int pixels = static_cast<int>(std::lround(fontSize / unitsPerPixel));
  auto picture = RenderText(text, pixels, bold);
  return picture && picture->width > 0 ? picture : nullptr;
}

void UiLabel::Prefetch() const {
  const Object* o = &Owner();
  while (o && !o->Get<UiCanvas>()) o = o->Parent();
  const UiCanvas* canvas = o ? o->Get<UiCanvas>() : nullptr;
  if (!canvas || text.empty() || !(fontSize > 0)) return;
  const float upp = canvas->UnitsPerPixel();
  // The size must be rounded just as in Rendered, or the text prepared here would not be the one
  // Paint asks for.
  if (upp > 0) PrefetchText(text, static_cast<int>(std::lround(fontSize / upp)), bold);
}

namespace {
Rect Placed(const Picture& picture, float upp, Vec2 boxSize, UiLabel::Align h, UiLabel::Align v) {
  Vec2 content = Vec2(picture.width, picture.height) * upp;
  return Rect{Aligned(h, boxSize.x, content.x), Aligned(v, boxSize.y, content.y), content.x, content.y};
}
}  // namespace

std::optional<Rect> UiLabel::TextArea(float upp) const {
  const UiRect* box = Box();
  auto picture = Rendered(upp);
  if (!box || !picture) return std::nullopt;
  return Placed(*picture, upp, box->LayoutSize(), horizontal, vertical);
}

void UiLabel::Paint(UiPainter& painter) {
  const UiRect* box = Box();
  float upp = painter.UnitsPerPixel();
  auto picture = Rendered(upp);
  if (!box || !picture) return;
  Rect at = Placed(*picture, upp, box->LayoutSize(), horizontal, vertical);
  auto offset = [&](Vec2 d) { return Rect{at.x + d.x, at.y + d.y, at.width, at.height}; };
  if (effect == Effect::Outline) {
    // Eight copies around the text make an even rim at any glyph shape; they
    // are blended once, into one picture drawn in their place.
    const float widthPixels = effectSize / upp, opacity = std::clamp(effectColor.a, 0.0f, 1.0f);
    if (rim_.source != picture || rim_.widthPixels != widthPixels || rim_.opacity != opacity)
      rim_ = {picture, widthPixels, opacity, SharedRim(picture, widthPixels, opacity)};
    if (rim_.picture) {
      float pad = static_cast<float>((rim_.picture->width - picture->width) / 2) * upp;
      Rect around{at.x - pad, at.y - pad, at.width + 2 * pad, at.height + 2 * pad};
      painter.Quad(*box, around, rim_.picture, Vec4(Vec3(effectColor), 1));
    }
  } else if (effect == Effect::Shadow) {
    painter.Quad(*box, offset(Vec2(effectSize, -effectSize)), picture, effectColor);
  }
  painter.Quad(*box, at, picture, color);
}

}  // namespace eng
