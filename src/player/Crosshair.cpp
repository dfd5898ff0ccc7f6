#include "player/Crosshair.h"

namespace holdout {

void Crosshair::OnDrawPictures() {
  if (!CrosshairImg) return;
  const eng::Screen& screen = ScreenInfo();
  float w = static_cast<float>(CrosshairImg->width);
  float h = static_cast<float>(CrosshairImg->height);
  eng::Pictures::SetColor(eng::Vec4(1, 1, 1, 0.8f));
  eng::Pictures::Draw(Rect{screen.width * 0.5f - w * 0.5f, screen.height * 0.5f - h * 0.5f, w, h}, CrosshairImg);
  // Later draws in the pass expect the default colour.
  eng::Pictures::SetColor(eng::Vec4(1, 1, 1, 1));
}

}  // namespace holdout
