/*
 * Picks the picture to show, fits it to the box and queues it as one quad or up to nine. Paint
 * works in the box's local units and relies on its latest layout. Shown keeps what it loaded in
 * the widget, so resolving a picture may change state.
 */
#include "engine/ui/UiImage.h"

#include <algorithm>

#include "engine/core/BehaviourCast.h"
#include "engine/core/Object.h"
#include "engine/ui/Resources.h"

namespace eng {

const std::shared_ptr<const Picture>& UiImage::Shown() {
  if (picture || path.empty()) return picture;
  // The path is noted before loading, so a failed load is not tried again until the path changes.
  if (loadedPath_ != path) {
    loadedPath_ = path;
    loaded_ = Resources::LoadPicture(path);
  }
  return loaded_;
}

void UiImage::Paint(UiPainter& painter) {
  const UiRect* box = Box();
  if (!box) return;
  const std::shared_ptr<const Picture>& shown = Shown();
  if (!shown && !path.empty()) return;  // a missing picture draws nothing
  Vec2 size = box->LayoutSize();
  Rect at{0, 0, size.x, size.y};
  if (preserveAspect && shown && shown->width > 0 && shown->height > 0) {
    // The smaller ratio wins: a 64 by 64 picture in a 200 by 100 box gets k = 1.5625 and is drawn
    // 100 by 100 at x = 50.
    float k = std::min(size.x / static_cast<float>(shown->width), size.y / static_cast<float>(shown->height));
    Vec2 fit = Vec2(shown->width, shown->height) * k;
    at = Rect{(size.x - fit.x) * 0.5f, (size.y - fit.y) * 0.5f, fit.x, fit.y};
  }
  // Other widgets on the same object can colour the image through Tint.
  Vec4 tint(1);
  for (auto& b : Owner().Behaviours())
    if (auto* w = BehaviourCast<const UiWidget>(b.get()); w && w != this) tint *= w->Tint();
  if (shown && slicePixels > 0 && sliceUnits > 0 && 2 * slicePixels < std::min(shown->width, shown->height)) {
    PaintSliced(painter, *box, at, shown, color * tint);
    return;
  }
  painter.Quad(*box, at, shown, color * tint);
}

void UiImage::PaintSliced(UiPainter& painter, const UiRect& box, Rect at, const std::shared_ptr<const Picture>& shown,
                          Vec4 color) const {
  // Three columns and three rows: fixed edges, a stretching middle.
  float edge = std::min({sliceUnits, at.width * 0.5f, at.height * 0.5f});
  float xs[4] = {at.x, at.x + edge, at.XMax() - edge, at.XMax()};
  float ys[4] = {at.YMax(), at.YMax() - edge, at.y + edge, at.y};  // top row first, as texture rows run
  float us[4] = {0, static_cast<float>(slicePixels) / shown->width, 1 - static_cast<float>(slicePixels) / shown->width, 1};
  float vs[4] = {0, static_cast<float>(slicePixels) / shown->height, 1 - static_cast<float>(slicePixels) / shown->height, 1};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      Rect local{xs[col], ys[row + 1], xs[col + 1] - xs[col], ys[row] - ys[row + 1]};
      // A 20-unit edge in a box 30 high is cut to 15, leaving a middle row of height 0.
      if (local.width <= 0 || local.height <= 0) continue;
      painter.QuadPart(box, local, shown, Rect{us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]}, color);
    }
}

}  // namespace eng
