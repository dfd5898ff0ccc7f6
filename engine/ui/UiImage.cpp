#include "engine/ui/UiImage.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/ui/Resources.h"

namespace eng {

void UiImage::Paint(UiPainter& painter) {
  const UiRect* box = Box();
  if (!box) return;
  std::shared_ptr<const Picture> shown = picture;
  if (!shown && !path.empty()) {
    if (loadedPath_ != path) {
      loadedPath_ = path;
      loaded_ = Resources::LoadPicture(path);
    }
    if (!loaded_) return;  // a missing picture draws nothing
    shown = loaded_;
  }
  Vec2 size = box->LayoutSize();
  Rect at{0, 0, size.x, size.y};
  if (preserveAspect && shown && shown->width > 0 && shown->height > 0) {
    float k = std::min(size.x / static_cast<float>(shown->width), size.y / static_cast<float>(shown->height));
    Vec2 fit = Vec2(shown->width, shown->height) * k;
    at = Rect{(size.x - fit.x) * 0.5f, (size.y - fit.y) * 0.5f, fit.x, fit.y};
  }
  Vec4 tint(1);
  for (auto& b : Owner().Behaviours())
    if (auto* w = dynamic_cast<const UiWidget*>(b.get()); w && w != this) tint *= w->Tint();
  painter.Quad(*box, at, shown, color * tint);
}

}  // namespace eng
