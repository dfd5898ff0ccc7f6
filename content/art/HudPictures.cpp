#include "content/art/HudPictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "content/art/Canvas.h"

namespace content {

using art::Canvas;
using eng::Vec2;
using eng::Vec4;

namespace {

constexpr Vec4 kWhite(1, 1, 1, 1);

// A picture whose pixel (x, y) has white at the coverage `alpha` returns,
// sampled at the pixel's centre; `alpha` takes the signed distance helpers below.
std::shared_ptr<const eng::Picture> Shade(const std::string& name, int w, int h,
                                          const std::function<float(float, float)>& alpha) {
  Canvas c(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) c.Set(x, y, Vec4(1, 1, 1, std::clamp(alpha(x + 0.5f, y + 0.5f), 0.0f, 1.0f)));
  return c.ToPicture(name);
}

// Coverage of a shape whose signed distance (negative inside) is d, with one pixel of soft edge.
float Cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

float RoundedBoxDistance(float x, float y, float w, float h, float r) {
  Vec2 q = glm::abs(Vec2(x - w * 0.5f, y - h * 0.5f)) - Vec2(w * 0.5f - r, h * 0.5f - r);
  return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float DiscDistance(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// One picture per side, built on first use.
std::shared_ptr<const eng::Picture> PerSide(std::map<int, std::shared_ptr<const eng::Picture>>& cache, int side,
                                            const std::function<std::shared_ptr<const eng::Picture>(int)>& make) {
  side = std::clamp(side, 4, 512);
  auto it = cache.find(side);
  if (it == cache.end()) it = cache.emplace(side, make(side)).first;
  return it->second;
}

}  // namespace

std::shared_ptr<const eng::Picture> PanelPicture() {
  static auto cached = Shade("hud panel", kPanelSize, kPanelSize, [](float x, float y) {
    return Cover(RoundedBoxDistance(x, y, kPanelSize, kPanelSize, 16));
  });
  return cached;
}

std::shared_ptr<const eng::Picture> PanelOutlinePicture() {
  static auto cached = Shade("hud panel outline", kPanelSize, kPanelSize, [](float x, float y) {
    float d = RoundedBoxDistance(x, y, kPanelSize - 2, kPanelSize - 2, 15) ;
    return Cover(std::fabs(d + 1.5f) - 1.5f);
  });
  return cached;
}

std::shared_ptr<const eng::Picture> DiscPicture(int side) {
  static std::map<int, std::shared_ptr<const eng::Picture>> cache;
  return PerSide(cache, side, [](int n) {
    const float k = static_cast<float>(n) / 128;
    return Shade("hud disc", n, n, [k](float x, float y) { return Cover(DiscDistance(x, y, 64 * k, 64 * k, 62 * k)); });
  });
}

std::shared_ptr<const eng::Picture> RingPicture(int side) {
  static std::map<int, std::shared_ptr<const eng::Picture>> cache;
  return PerSide(cache, side, [](int n) {
    const float k = static_cast<float>(n) / 128;
    return Shade("hud ring", n, n, [k](float x, float y) { return Cover(std::fabs(DiscDistance(x, y, 64 * k, 64 * k, 58 * k)) - 3 * k); });
  });
}

std::shared_ptr<const eng::Picture> RadarPicture(int side) {
  static std::map<int, std::shared_ptr<const eng::Picture>> cache;
  return PerSide(cache, side, [](int n) {
    const float k = static_cast<float>(n) / 256;
    return Shade("hud radar", n, n, [k](float x, float y) {
      const float c = 128 * k, r = 124 * k;
      float d = DiscDistance(x, y, c, c, r);
      if (d > 1) return 0.0f;
      float rim = Cover(std::fabs(d + 2 * k) - 2 * k);
      float rings = std::max(Cover(std::fabs(DiscDistance(x, y, c, c, r * 0.66f)) - 0.8f * k),
                             Cover(std::fabs(DiscDistance(x, y, c, c, r * 0.33f)) - 0.8f * k));
      float cross = std::max(Cover(std::fabs(x - c) - 0.6f * k), Cover(std::fabs(y - c) - 0.6f * k));
      // The view: a 60-degree wedge up from the centre (picture rows run down).
      float wedge = y < c && std::fabs(std::atan2(x - c, c - y)) < 0.52f ? 0.22f * Cover(d) : 0.0f;
      return std::max({wedge, rim, 0.6f * rings, 0.45f * cross});
    });
  });
}

std::shared_ptr<const eng::Picture> PauseIconPicture() {
  static auto cached = Shade("hud pause icon", 96, 96, [](float x, float y) {
    float a = RoundedBoxDistance(x - 26, y - 22, 16, 52, 4);
    float b = RoundedBoxDistance(x - 54, y - 22, 16, 52, 4);
    return Cover(std::min(a, b));
  });
  return cached;
}

std::shared_ptr<const eng::Picture> FireIconPicture() {
  static auto cached = Shade("hud fire icon", 96, 96, [](float x, float y) {
    float ring = std::fabs(DiscDistance(x, y, 48, 48, 28)) - 3;
    float dot = DiscDistance(x, y, 48, 48, 6);
    // Four ticks through the ring, leaving the middle open.
    float tx = std::max(std::fabs(x - 48) - 2.5f, std::fabs(std::fabs(y - 48) - 30) - 12);
    float ty = std::max(std::fabs(y - 48) - 2.5f, std::fabs(std::fabs(x - 48) - 30) - 12);
    return Cover(std::min({ring, dot, tx, ty}));
  });
  return cached;
}

std::shared_ptr<const eng::Picture> ScopeIconPicture() {
  static auto cached = Shade("hud scope icon", 96, 96, [](float x, float y) {
    // A magnifier: a lens ring with a cross hair in it and a handle to the lower right.
    float lens = std::fabs(DiscDistance(x, y, 40, 40, 24)) - 3.5f;
    float crossX = std::max(std::fabs(y - 40) - 1.5f, std::fabs(x - 40) - 13);
    float crossY = std::max(std::fabs(x - 40) - 1.5f, std::fabs(y - 40) - 13);
    // The handle: a thick segment from the rim outwards at 45 degrees.
    Vec2 a(59, 59), b(80, 80), p(x, y);
    float t = std::clamp(glm::dot(p - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
    float handle = glm::length(p - (a + (b - a) * t)) - 6;
    return Cover(std::min({lens, crossX, crossY, handle}));
  });
  return cached;
}

std::shared_ptr<const eng::Picture> PlayIconPicture() {
  static auto cached = Shade("hud play icon", 96, 96, [](float x, float y) {
    // A triangle pointing right: inside all three edges.
    Vec2 p(x, y);
    auto edge = [&](Vec2 a, Vec2 b) {
      Vec2 n = glm::normalize(Vec2(b.y - a.y, a.x - b.x));
      return glm::dot(p - a, n);
    };
    Vec2 a(24, 12), b(86, 48), c(24, 84);
    return Cover(std::max({edge(a, b), edge(b, c), edge(c, a)}));
  });
  return cached;
}

std::shared_ptr<const eng::Picture> HitMarkerPicture() {
  static std::shared_ptr<const eng::Picture> cached = [] {
    Canvas c(64, 64);
    for (Vec2 d : {Vec2(1, 1), Vec2(1, -1), Vec2(-1, 1), Vec2(-1, -1)})
      c.Stroke(32 + d.x * 10, 32 + d.y * 10, 32 + d.x * 22, 32 + d.y * 22, 4.0f, kWhite);
    return c.ToPicture("hit-marker");
  }();
  return cached;
}

std::shared_ptr<const eng::Picture> ThreatMarkerPicture() {
  static auto cached = Shade("hud threat marker", 96, 96, [](float x, float y) {
    // A dart pointing right: a triangle with a notch cut out of its back.
    Vec2 p(x, y);
    auto edge = [&](Vec2 a, Vec2 b) {
      Vec2 n = glm::normalize(Vec2(b.y - a.y, a.x - b.x));
      return glm::dot(p - a, n);
    };
    Vec2 a(14, 10), b(90, 48), c(14, 86), notch(40, 48);
    float dart = std::max({edge(a, b), edge(b, c), edge(c, a)});
    float cut = std::max({edge(a, notch), edge(notch, c), edge(c, a)});
    return Cover(std::max(dart, -cut));
  });
  return cached;
}

}  // namespace content
