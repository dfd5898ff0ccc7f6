#include "engine/ui/Pictures.h"

#include <algorithm>
#include <cmath>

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
std::vector<PictureDraw> Pictures::TakeFrom(size_t first) {
  first = std::min(first, g_queue.size());
  std::vector<PictureDraw> taken(std::make_move_iterator(g_queue.begin() + static_cast<std::ptrdiff_t>(first)),
                                 std::make_move_iterator(g_queue.end()));
  g_queue.resize(first);
  return taken;
}
void Pictures::BeginFrame() {
  g_queue.clear();
  g_color = Vec4(1, 1, 1, 1);
}

namespace {

// The picture's colour at texture coordinates (u, v): bilinear between texel
// centres, clamped at the edges, as the renderer's sampler reads it.
Vec4 Sample(const Picture& p, float u, float v) {
  const float x = u * static_cast<float>(p.width) - 0.5f, y = v * static_cast<float>(p.height) - 0.5f;
  const float fx = std::floor(x), fy = std::floor(y);
  const float tx = x - fx, ty = y - fy;
  auto texel = [&](int i, int j) {
    i = std::clamp(i, 0, p.width - 1), j = std::clamp(j, 0, p.height - 1);
    const unsigned char* c = &p.rgba[(static_cast<size_t>(j) * static_cast<size_t>(p.width) + static_cast<size_t>(i)) * 4];
    return Vec4(c[0], c[1], c[2], c[3]) / 255.0f;
  };
  const int i = static_cast<int>(fx), j = static_cast<int>(fy);
  const Vec4 top = glm::mix(texel(i, j), texel(i + 1, j), tx), bottom = glm::mix(texel(i, j + 1), texel(i + 1, j + 1), tx);
  return glm::mix(top, bottom, ty);
}

}  // namespace

std::shared_ptr<Picture> BakePictures(const std::vector<PictureDraw>& draws, Vec2 origin, int width, int height,
                                      std::string name) {
  if (width <= 0 || height <= 0) return nullptr;
  // Straight (not premultiplied) colour and coverage per pixel, as the pixels end up.
  std::vector<Vec4> canvas(static_cast<size_t>(width) * static_cast<size_t>(height), Vec4(0));
  for (const PictureDraw& d : draws) {
    const Rect& r = d.rect;
    Vec4 tint = d.color;
    // The renderer's own checks: these draw nothing there either.
    if (!std::isfinite(r.x + r.y + r.width + r.height) || !std::isfinite(tint.r + tint.g + tint.b + tint.a)) continue;
    if (r.width == 0 || r.height == 0 || tint.a <= 0) continue;
    if (d.hasCorners) return nullptr;
    const Picture* picture = d.picture.get();
    if (picture && (picture->width <= 0 || picture->height <= 0 ||
                    picture->rgba.size() < static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height) * 4))
      return nullptr;
    tint = glm::clamp(tint, Vec4(0), Vec4(1));
    const float x0 = std::min(r.x, r.XMax()) - origin.x, x1 = std::max(r.x, r.XMax()) - origin.x;
    const float y0 = std::min(r.y, r.YMax()) - origin.y, y1 = std::max(r.y, r.YMax()) - origin.y;
    // Pixels whose centres the quad covers, its left and top edges included.
    const int px0 = std::max(0, static_cast<int>(std::ceil(x0 - 0.5f))), px1 = std::min(width, static_cast<int>(std::ceil(x1 - 0.5f)));
    const int py0 = std::max(0, static_cast<int>(std::ceil(y0 - 0.5f))), py1 = std::min(height, static_cast<int>(std::ceil(y1 - 0.5f)));
    for (int py = py0; py < py1; ++py)
      for (int px = px0; px < px1; ++px) {
        Vec4 src = tint;
        if (picture) {
          // Along the rectangle as drawn: a negative width or height mirrors the picture.
          const float s = (static_cast<float>(px) + 0.5f + origin.x - r.x) / r.width;
          const float t = (static_cast<float>(py) + 0.5f + origin.y - r.y) / r.height;
          src *= Sample(*picture, d.uv.x + s * d.uv.width, d.uv.y + t * d.uv.height);
        }
        if (src.a <= 0) continue;
        Vec4& dst = canvas[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)];
        // The pass blends colour by the source's alpha; the picture keeps what
        // then shows over anything below it: "over", unpremultiplied.
        const float a = src.a + dst.a * (1 - src.a);
        const Vec3 c = (Vec3(src) * src.a + Vec3(dst) * dst.a * (1 - src.a)) / a;
        dst = Vec4(c, a);
      }
  }
  return PictureFromColors(std::move(name), width, height, canvas);
}

std::shared_ptr<Picture> PictureFromColors(std::string name, int width, int height, const std::vector<Vec4>& pixels) {
  auto p = std::make_shared<Picture>();
  p->name = std::move(name);
  p->width = width;
  p->height = height;
  p->rgba.resize(pixels.size() * 4);
  // Adding a half before truncating rounds to the nearest level: the clamped
  // values are never negative, and it spares a library call per channel.
  for (size_t i = 0; i < pixels.size(); ++i)
    for (int k = 0; k < 4; ++k)
      p->rgba[i * 4 + static_cast<size_t>(k)] = static_cast<unsigned char>(std::clamp(pixels[i][k], 0.0f, 1.0f) * 255.0f + 0.5f);
  return p;
}

}  // namespace eng
