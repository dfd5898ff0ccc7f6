/*
 * Paints soft-edged shapes into a row-major buffer of float RGBA pixels, which ToPicture hands to
 * the engine. Disc, Stroke and Box each walk a pixel rectangle clipped to the canvas, work out a
 * coverage per pixel and pass it to Blend, which composites over what is already there, so paint
 * order matters. Set overwrites instead, alpha included. Writes outside the canvas are dropped.
 */
#include "content/art/Canvas.h"

#include <algorithm>
#include <cmath>

namespace content::art {

using eng::Vec2;
using eng::Vec4;

// pixels_ is sized from the clamped members, so they must stay declared before it in the class.
Canvas::Canvas(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), Vec4(0)) {}

void Canvas::Set(int x, int y, Vec4 rgba) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = rgba;
}

Vec4 Canvas::Get(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Vec4(0);
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Canvas::Blend(int x, int y, Vec4 rgba, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  float a = std::clamp(coverage, 0.0f, 1.0f) * rgba.a;
  if (a <= 0) return;
  Vec4& d = pixels_[static_cast<size_t>(y) * width_ + x];
  // "Over" with straight alpha.
  float outA = a + d.a * (1 - a);
  // Colours are weighted by alpha, then divided by outA to return to straight alpha: white at 0.5
  // over black at 0.5 gives outA 0.75 and grey 0.667.
  eng::Vec3 rgb = outA > 0 ? (eng::Vec3(rgba) * a + eng::Vec3(d) * d.a * (1 - a)) / outA : eng::Vec3(0);
  d = Vec4(rgb, outA);
}

void Canvas::Disc(float cx, float cy, float radius, Vec4 rgba) {
  int x0 = static_cast<int>(std::floor(cx - radius - 1)), x1 = static_cast<int>(std::ceil(cx + radius + 1));
  int y0 = static_cast<int>(std::floor(cy - radius - 1)), y1 = static_cast<int>(std::ceil(cy + radius + 1));
  for (int y = std::max(y0, 0); y <= std::min(y1, height_ - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, width_ - 1); ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      // With radius 5, coverage is 1 at distance 4.5, 0.5 at 5 and 0 at 5.5.
      Blend(x, y, rgba, radius + 0.5f - d);
    }
}

void Canvas::Stroke(float ax, float ay, float bx, float by, float width, Vec4 rgba) {
  // The floor keeps hairlines visible: width 0.2 still peaks at coverage 0.8.
  float r = std::max(width * 0.5f, 0.3f);
  int x0 = static_cast<int>(std::floor(std::min(ax, bx) - r - 1)), x1 = static_cast<int>(std::ceil(std::max(ax, bx) + r + 1));
  int y0 = static_cast<int>(std::floor(std::min(ay, by) - r - 1)), y1 = static_cast<int>(std::ceil(std::max(ay, by) + r + 1));
  Vec2 a(ax, ay), ab(bx - ax, by - ay);
  float len2 = glm::dot(ab, ab);
  for (int y = std::max(y0, 0); y <= std::min(y1, height_ - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, width_ - 1); ++x) {
      Vec2 p(x + 0.5f, y + 0.5f);
      // Clamping t makes the round ends; equal endpoints give a dot instead of dividing by zero.
      float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
      float d = glm::length(p - (a + ab * t));
      Blend(x, y, rgba, r + 0.5f - d);
    }
}

void Canvas::Box(float x, float y, float w, float h, Vec4 rgba) {
  for (int py = std::max(static_cast<int>(std::floor(y)), 0); py < std::min(static_cast<int>(std::ceil(y + h)), height_); ++py)
    for (int px = std::max(static_cast<int>(std::floor(x)), 0); px < std::min(static_cast<int>(std::ceil(x + w)), width_); ++px) {
      // Coverage of the pixel by the box along each axis, for soft edges.
      float cx = std::clamp(std::min(px + 1.0f, x + w) - std::max(static_cast<float>(px), x), 0.0f, 1.0f);
      float cy = std::clamp(std::min(py + 1.0f, y + h) - std::max(static_cast<float>(py), y), 0.0f, 1.0f);
      // For x = 1.25 and w = 2, columns 1, 2 and 3 get cx 0.75, 1 and 0.25.
      Blend(px, py, rgba, cx * cy);
    }
}

std::shared_ptr<const eng::Picture> Canvas::ToPicture(std::string name) const {
  return eng::PictureFromColors(std::move(name), width_, height_, pixels_);
}

}  // namespace content::art
