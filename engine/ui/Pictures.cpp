#include "engine/ui/Pictures.h"

namespace eng {
namespace {
std::vector<PictureDraw> g_queue;
Vec4 g_color{1, 1, 1, 1};
}  // namespace

void Pictures::SetColor(Vec4 color) { g_color = color; }
Vec4 Pictures::Color() { return g_color; }
void Pictures::Draw(Rect rect, std::shared_ptr<const Picture> picture) {
  g_queue.push_back({rect, std::move(picture), g_color});
}
void Pictures::DrawQuad(const std::array<Vec2, 4>& corners, std::shared_ptr<const Picture> picture, Rect uv,
                        Vec4 color) {
  Vec2 lo = corners[0], hi = corners[0];
  for (const Vec2& c : corners) lo = glm::min(lo, c), hi = glm::max(hi, c);
  PictureDraw d{Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, std::move(picture), color, uv, true, corners};
  g_queue.push_back(std::move(d));
}
const std::vector<PictureDraw>& Pictures::Queue() { return g_queue; }
void Pictures::BeginFrame() {
  g_queue.clear();
  g_color = Vec4(1, 1, 1, 1);
}

}  // namespace eng
