/*
 * Renders text to a picture and queues it centred on a point, the shadow first so that the text
 * lies over it.
 */
#include "content/screens/TextLayout.h"

#include "engine/ui/Text.h"

namespace content {

void DrawTextCentred(const std::string& text, int pixelSize, bool bold, float cx, float cy, eng::Vec4 color,
                     eng::Vec4 shadow, float offset) {
  auto picture = eng::RenderText(text, pixelSize, bold);
  // Text that gives no picture, or one of zero width, queues nothing and leaves the picture colour
  // unchanged.
  if (!picture || picture->width == 0) return;
  const float pw = static_cast<float>(picture->width), ph = static_cast<float>(picture->height);
  const eng::Rect at{cx - pw * 0.5f, cy - ph * 0.5f, pw, ph};
  if (shadow.a > 0) {
    eng::Pictures::SetColor(shadow);
    eng::Pictures::Draw(eng::Rect{at.x + offset, at.y + offset, pw, ph}, picture);
  }
  eng::Pictures::SetColor(color);
  eng::Pictures::Draw(at, picture);
}

}  // namespace content
