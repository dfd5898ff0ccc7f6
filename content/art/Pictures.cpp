#include "content/art/Pictures.h"

#include <cmath>

namespace content {

std::shared_ptr<const eng::Picture> CrosshairPicture() {
  static std::shared_ptr<const eng::Picture> cached = [] {
    auto p = std::make_shared<eng::Picture>();
    p->name = "crosshair";
    p->width = p->height = 64;
    p->rgba.assign(64 * 64 * 4, 0);
    auto put = [&](int x, int y, unsigned char a) {
      size_t i = (static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4;
      p->rgba[i] = p->rgba[i + 1] = p->rgba[i + 2] = 255;
      p->rgba[i + 3] = std::max(p->rgba[i + 3], a);
    };
    for (int d = 9; d < 26; ++d)
      for (int w = -1; w <= 0; ++w) {
        put(32 + d, 32 + w, 230);
        put(31 - d, 32 + w, 230);
        put(32 + w, 32 + d, 230);
        put(32 + w, 31 - d, 230);
      }
    for (int y = 30; y < 34; ++y)
      for (int x = 30; x < 34; ++x) put(x, y, 255);
    return p;
  }();
  return cached;
}

}  // namespace content
