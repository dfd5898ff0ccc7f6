#include <algorithm>
#include <cmath>

#include "content/art/Pictures.h"
#include "content/screens/Screens.h"
#include "content/screens/TextLayout.h"

namespace content {

void TitleScreen::OnDrawPictures() {
  eng::World& world = GetWorld();
  const float w = static_cast<float>(world.GetScreen().width), h = static_cast<float>(world.GetScreen().height);
  const float t = static_cast<float>(world.GetClock().realTime);
  bool sceneShows = false;
  for (eng::Camera* cam : world.FindAll<eng::Camera>()) sceneShows = sceneShows || cam->IsActiveAndEnabled();
  if (sceneShows) {
    // Over the scene: darken the top and bottom so the words stand out.
    eng::Pictures::SetColor(eng::Vec4(0.05f, 0.0f, 0.02f, 0.75f));
    eng::Pictures::Draw(eng::Rect{0, 0, w, h * 0.55f}, FadePicture());
    eng::Pictures::SetColor(eng::Vec4(0.0f, 0.0f, 0.0f, 0.7f));
    eng::Pictures::Draw(eng::Rect{0, h * 0.7f, w, h * 0.3f}, FadePicture(true));
  } else {
    // No camera: a painted dusk. It keeps its shape, cropped at the sides or bottom.
    eng::Pictures::SetColor(eng::Vec4(1));
    float scale = std::max(w / 640.0f, h / 360.0f);
    eng::Pictures::Draw(eng::Rect{(w - 640 * scale) * 0.5f, (h - 360 * scale) * 0.3f, 640 * scale, 360 * scale},
                        TitleBackdrop());
  }
  const int big = static_cast<int>(std::clamp(h * 0.19f, 24.0f, 400.0f));
  DrawTextCentred("HOLDOUT", big, true, w * 0.5f, h * 0.22f, eng::Vec4(1.0f, 0.92f, 0.78f, 1),
                  eng::Vec4(0.35f, 0.03f, 0.02f, 0.85f), big * 0.045f);
  const int small = static_cast<int>(std::clamp(h * 0.038f, 10.0f, 96.0f));
  DrawTextCentred("They come at dusk. Hold the line as long as you can.", small, false, w * 0.5f, h * 0.36f,
                  eng::Vec4(1.0f, 0.85f, 0.7f, 0.9f), eng::Vec4(0, 0, 0, 0.6f), small * 0.08f);
  // A slow pulse rather than a hard blink.
  float pulse = 0.7f + 0.3f * std::cos(t * 3.2f);
  DrawTextCentred("Click or press Enter to play", small, true, w * 0.5f, h * 0.86f,
                  eng::Vec4(1.0f, 0.95f, 0.85f, pulse), eng::Vec4(0, 0, 0, 0.7f * pulse), small * 0.08f);
  eng::Pictures::SetColor(eng::Vec4(1));
}

}  // namespace content
