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
const std::vector<PictureDraw>& Pictures::Queue() { return g_queue; }
void Pictures::BeginFrame() {
  g_queue.clear();
  g_color = Vec4(1, 1, 1, 1);
}

}  // namespace eng
