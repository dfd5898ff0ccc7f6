/*
 * Draws the crosshair, the scope view, the screen fades and the title backdrop, and keeps the
 * results in function statics so that callers share them. The scope has one slot, refilled when
 * the diameter changes; the others are built once. Walker is the shared figure painter, used here
 * for the backdrop's horde and by the menu's promotion cards. The backdrop is layered from far to
 * near, so its drawing order matters.
 */
#include "content/art/Pictures.h"

#include <algorithm>
#include <cmath>

#include "content/art/Canvas.h"
#include "content/art/Shapes.h"

namespace content {

using art::Canvas;
using eng::Vec3;
using eng::Vec4;

std::shared_ptr<const eng::Picture> CrosshairPicture() {
  static std::shared_ptr<const eng::Picture> cached = [] {
    auto p = std::make_shared<eng::Picture>();
    p->name = "crosshair";
    p->width = p->height = 64;
    p->rgba.assign(64 * 64 * 4, 0);
    // Writes straight into the RGBA bytes without a bounds check, so coordinates must stay within
    // 0 to 63; the ticks below span 6 to 57. Taking the larger alpha means an overlap cannot make
    // a pixel fainter.
    auto put = [&](int x, int y, unsigned char a) {
      size_t i = (static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4;
      p->rgba[i] = p->rgba[i + 1] = p->rgba[i + 2] = 255;
      p->rgba[i + 3] = std::max(p->rgba[i + 3], a);
    };
    // The centre lies between pixels 31 and 32, hence 32 + d on one side and 31 - d on the other.
    // At d = 9 that is 41 and 22, both 9 pixels clear of the centre. The two values of w make each
    // tick 2 pixels thick.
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

std::shared_ptr<const eng::Picture> ScopePicture(int diameter) {
  static std::shared_ptr<const eng::Picture> cached;
  // Clamped before the cache test, so a request for 8 finds a cached picture of 16 instead of
  // rebuilding it each time.
  diameter = std::clamp(diameter, 16, 4096);
  if (cached && cached->width == diameter) return cached;
  Canvas c(diameter, diameter);
  const float r = diameter * 0.5f;
  const Vec4 black(0, 0, 0, 1);
  // Black outside the lens, darkening towards its rim.
  for (int y = 0; y < diameter; ++y)
    for (int x = 0; x < diameter; ++x) {
      // Distance from the centre as a share of the lens radius, measured at the pixel's middle: 1
      // is the rim, and the square's corners lie beyond it.
      float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
      // Stays 0 up to 0.8 of the radius. At d = 0.9 edge is 0.5 and the alpha 0.225; it nears 0.9
      // just inside the rim, then jumps to 1.
      float edge = std::clamp((d - 0.8f) / 0.2f, 0.0f, 1.0f);
      c.Set(x, y, Vec4(0, 0, 0, d >= 1 ? 1.0f : edge * edge * 0.9f));
    }
  // Widths grow with the picture but have a floor so that small scopes keep visible lines. The
  // fine line stays 1.2 up to a diameter of 720 and is 2 at 1200.
  const float fine = std::max(1.2f, diameter / 600.0f);
  const float post = std::max(3.0f, diameter / 80.0f);
  c.Stroke(r - r, r, r + r, r, fine, black);
  c.Stroke(r, r - r, r, r + r, fine, black);
  // Posts from the rim in to just outside the mil-dots (none at the top).
  c.Stroke(0, r, r * 0.45f, r, post, black);
  c.Stroke(r * 1.55f, r, 2 * r, r, post, black);
  c.Stroke(r, r * 1.55f, r, 2 * r, post, black);
  // Five steps of 0.09 put the last dot at 0.45 of the radius, short of the posts, which begin at
  // 0.55. Changing the step or the count can run dots into the posts.
  const float step = r * 0.09f;
  for (int i = 1; i <= 5; ++i) {
    float o = step * static_cast<float>(i);
    float dot = std::max(1.6f, diameter / 320.0f);
    for (auto [dx, dy] : {std::pair{o, 0.0f}, {-o, 0.0f}, {0.0f, o}, {0.0f, -o}}) c.Disc(r + dx, r + dy, dot, black);
  }
  // Drawn last so that it covers the crossing of the black lines.
  c.Disc(r, r, std::max(1.3f, diameter / 500.0f), Vec4(0.9f, 0.08f, 0.05f, 1));
  cached = c.ToPicture("scope");
  return cached;
}

std::shared_ptr<const eng::Picture> FadePicture(bool fromBottom) {
  static std::shared_ptr<const eng::Picture> cached[2];
  // A reference, so filling it below stores the picture in the cache for that direction.
  auto& slot = cached[fromBottom ? 1 : 0];
  if (!slot) {
    Canvas c(4, 256);
    for (int y = 0; y < 256; ++y) {
      float t = (y + 0.5f) / 256.0f;
      float a = fromBottom ? t : 1 - t;
      // Squaring the ramp makes it fall faster at first and end softly: halfway along, the alpha
      // is about 0.25 instead of 0.5.
      for (int x = 0; x < 4; ++x) c.Set(x, y, Vec4(1, 1, 1, a * a));
    }
    slot = c.ToPicture(fromBottom ? "fade up" : "fade down");
  }
  return slot;
}

// A silhouette of a zombie shambling towards the viewer, feet at (x, ground):
// hunched shoulders, the head lolling, one arm limp, the other reaching.
void Walker(Canvas& c, float x, float ground, float h, Vec4 col, uint64_t seed) {
  // Each trait has its own key, so a new trait with an unused key leaves existing poses as they
  // are. The body parts overlap freely, which stays hidden as long as `col` is opaque.
  auto rnd = [&](uint64_t k) { return art::Hash01(seed * 7 + k); };
  const float lean = h * 0.06f * (rnd(1) - 0.5f);
  // Heights are subtracted because y grows downwards. With ground 200 and h 100, the hip is at
  // 152, the chest at 128 and the shoulder at 121.
  const float hip = ground - h * 0.48f, chest = ground - h * 0.72f, shoulder = ground - h * 0.79f;
  // Added to one foot and taken from the other, so the feet move together or apart while the hips
  // stay put.
  const float stride = h * 0.05f * (rnd(2) - 0.5f);
  // Legs, one knee bent.
  c.Stroke(x - h * 0.06f + stride, ground, x - h * 0.05f, ground - h * 0.25f, h * 0.05f, col);
  c.Stroke(x - h * 0.05f, ground - h * 0.25f, x - h * 0.05f, hip, h * 0.065f, col);
  c.Stroke(x + h * 0.07f - stride, ground, x + h * 0.04f, ground - h * 0.24f, h * 0.05f, col);
  c.Stroke(x + h * 0.04f, ground - h * 0.24f, x + h * 0.05f, hip, h * 0.065f, col);
  // Torso widening to the shoulders, torn hem.
  c.Stroke(x, hip, x + lean * 0.6f, chest, h * 0.15f, col);
  c.Stroke(x + lean * 0.6f - h * 0.09f, shoulder, x + lean * 0.6f + h * 0.09f, shoulder + h * 0.01f, h * 0.07f, col);
  for (int i = 0; i < 4; ++i) {
    float hx = x - h * 0.07f + h * 0.045f * i;
    c.Stroke(hx, hip, hx + h * 0.01f * (rnd(10 + i) - 0.5f), hip + h * (0.03f + 0.04f * rnd(20 + i)), h * 0.02f, col);
  }
  // The head hangs forward and to one side.
  const float tilt = h * 0.05f * (rnd(3) - 0.5f);
  c.Stroke(x + lean * 0.6f, shoulder, x + lean + tilt * 0.5f, shoulder - h * 0.06f, h * 0.045f, col);
  // The head's top comes to 0.95 of h above the ground: 0.79 for the shoulder, 0.1 up to its
  // centre and 0.06 of radius.
  c.Disc(x + lean + tilt, shoulder - h * 0.1f, h * 0.06f, col);
  // Arms: which side reaches is chosen per figure.
  const float side = rnd(4) < 0.5f ? -1.0f : 1.0f;
  const float sx = x + lean * 0.6f;
  c.Stroke(sx - side * h * 0.11f, shoulder + h * 0.01f, sx - side * h * 0.15f, hip + h * 0.02f, h * 0.04f, col);
  c.Stroke(sx - side * h * 0.15f, hip + h * 0.02f, sx - side * h * 0.16f, hip + h * 0.08f, h * 0.03f, col);
  float ex = sx + side * h * 0.2f, ey = shoulder + h * (0.02f - 0.06f * rnd(5));
  c.Stroke(sx + side * h * 0.1f, shoulder + h * 0.01f, ex, ey, h * 0.045f, col);
  float hx = ex + side * h * 0.05f, hy = ey - h * 0.01f;
  c.Stroke(ex, ey, hx, hy, h * 0.035f, col);
  for (int f = 0; f < 3; ++f)
    c.Stroke(hx, hy, hx + side * h * 0.035f, hy - h * 0.015f + h * 0.02f * f, h * 0.012f, col);
  // A second reaching arm on some.
  if (rnd(6) < 0.5f) {
    // Grows from the limp arm's side, and the limp arm stays drawn beneath it.
    float ox = sx - side * h * 0.19f, oy = shoulder + h * 0.03f;
    c.Stroke(sx - side * h * 0.1f, shoulder + h * 0.01f, ox, oy, h * 0.042f, col);
    c.Stroke(ox, oy, ox - side * h * 0.05f, oy + h * 0.015f, h * 0.032f, col);
  }
}

namespace {

void DeadTree(Canvas& c, float x, float y, float angle, float len, float width, int depth, Vec4 col, uint64_t seed) {
  // An angle of 0 points straight up and positive angles lean right.
  float ex = x + std::sin(angle) * len, ey = y - std::cos(angle) * len;
  c.Stroke(x, y, ex, ey, width, col);
  // Tested after the stroke, so depth 0 still draws a twig. A call with depth 4 gives five levels
  // of branches, and each extra level at least doubles the strokes.
  if (depth == 0) return;
  int kids = 2 + static_cast<int>(art::Hash01(seed) * 2);
  for (int k = 0; k < kids; ++k) {
    // Each child gets a seed derived from its parent's, so branches differ from one another yet
    // the tree is the same on every run.
    uint64_t s = seed * 13 + static_cast<uint64_t>(k) * 7 + 1;
    float spread = (art::Hash01(s) - 0.5f) * 1.6f;
    DeadTree(c, ex, ey, angle + spread, len * (0.55f + 0.2f * art::Hash01(s + 1)), width * 0.62f, depth - 1, col, s);
  }
}

}  // namespace

std::shared_ptr<const eng::Picture> TitleBackdrop() {
  static std::shared_ptr<const eng::Picture> cached = [] {
    const int w = 640, h = 360;
    const float horizon = h * 0.72f;
    Canvas c(w, h);
    const Vec3 zenith(0.07f, 0.05f, 0.18f), glow(0.96f, 0.50f, 0.24f), sun(1.0f, 0.86f, 0.55f);
    const float sunX = w * 0.3f, sunY = horizon - h * 0.06f;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // 1 at the top of the picture, 0 at the horizon. Below the horizon the value would be
        // negative, and without the clamp the square root would give NaN.
        float t = std::clamp(1 - (y + 0.5f) / horizon, 0.0f, 1.0f);
        Vec3 sky = glm::mix(glow, zenith, std::sqrt(t));
        float d = std::hypot(x - sunX, (y - sunY) * 1.4f) / w;
        // A wide glow plus a tight one for the sun itself. At d = 0.05, 32 pixels to the side,
        // they add about 0.35 and 0.03. Near the centre the sum passes 1, hence the limit in the
        // next line.
        sky += sun * (0.55f * std::exp(-d * 9.0f) + 0.6f * std::exp(-d * 60.0f));
        c.Set(x, y, Vec4(glm::min(sky, Vec3(1)), 1));
      }
    // Layers from far (hazy, light) to near (black), each a rolling ridge.
    auto haze = [&](float depth) { return Vec4(glm::mix(glow * 0.9f, Vec3(0.03f, 0.02f, 0.03f), depth), 1); };
    for (int layer = 0; layer < 3; ++layer) {
      float depth = 0.45f + 0.22f * static_cast<float>(layer);
      Vec4 col = haze(depth);
      for (int x = 0; x < w; ++x) {
        // Each ridge starts 14 pixels lower than the one behind and is filled to the bottom edge.
        // Scenery is drawn right after its own ridge, so the next layer can cover its foot.
        float ridge = horizon + layer * 14.0f - 10.0f * art::Fbm(static_cast<float>(x), static_cast<float>(layer), 0.01f, 3, 7 + layer);
        c.Box(static_cast<float>(x), ridge, 1, h - ridge, col);
      }
      // Ruins and poles on the far ridge, trees and the horde nearer.
      if (layer == 0) {
        for (int i = 0; i < 4; ++i) {
          float bx = 70.0f + 160.0f * i + 30 * art::Hash01(i + 50), bw = 30 + 25 * art::Hash01(i + 60);
          // Six adjoining columns with noise for their heights make a broken roof line; the extra
          // 0.5 of width closes the seams between them.
          for (int k = 0; k < 6; ++k) {
            float top = 12 + 26 * art::ValueNoise(k * 0.7f, static_cast<float>(i), 3);
            c.Box(bx + k * bw / 6, horizon - top, bw / 6 + 0.5f, top + 2, col);
          }
        }
        for (int i = 0; i < 9; ++i) {
          // The ninth pole falls at x 644, just off the 640-pixel canvas, so the last wire runs
          // out of the picture.
          float px = 20.0f + 78.0f * i;
          c.Stroke(px, horizon + 2, px + 1, horizon - 34, 2.2f, col);
          c.Stroke(px - 6, horizon - 31, px + 7, horizon - 31, 1.5f, col);
          if (i < 8)
            for (int s = 0; s < 12; ++s) {
              float t0 = s / 12.0f, t1 = (s + 1) / 12.0f;
              // A parabola that is 0 at both ends, so spans meet at the crossbars, and 7 pixels
              // deep at t = 0.5.
              auto sag = [](float t) { return 7 * 4 * t * (1 - t); };
              c.Stroke(px + 78 * t0, horizon - 31 + sag(t0), px + 78 * t1, horizon - 31 + sag(t1), 0.8f, col);
            }
        }
      }
      if (layer == 1) {
        for (int i = 0; i < 16; ++i) {
          float zx = 150 + 380 * art::Hash01(i + 100);
          Walker(c, zx, horizon + 18 + 4 * art::Hash01(i + 120), 24 + 10 * art::Hash01(i + 140), col, i + 7);
        }
        // The trees stand at the sides, clear of the horde, which is spread from x 150 to 530.
        DeadTree(c, 40, horizon + 20, -0.1f, 40, 5, 4, col, 3);
        DeadTree(c, 590, horizon + 18, 0.15f, 46, 6, 4, col, 9);
      }
      if (layer == 2) {
        // Each row is x, the y of the feet and the height. The seeds from 31 on differ from the
        // far horde's 7 to 22.
        constexpr float kNear[][3] = {{105, 318, 78}, {228, 300, 60}, {372, 326, 92}, {470, 304, 64}, {560, 330, 84}};
        for (int i = 0; i < 5; ++i) Walker(c, kNear[i][0], kNear[i][1], kNear[i][2], col, static_cast<uint64_t>(i) + 31);
        // Barbed wire on stakes across the foreground.
        for (int i = 0; i < 8; ++i) {
          float px = 10.0f + 90.0f * i, py = 352;
          const Vec4 wire(0.02f, 0.01f, 0.01f, 1);
          c.Stroke(px, py, px + 3, py - 26, 3, wire);
          if (i < 7)
            for (int s = 0; s < 30; ++s) {
              float t0 = s / 30.0f, t1 = (s + 1) / 30.0f;
              // A sag of up to 4 pixels with a ripple of 2.5 on top. The ripple turns about six
              // times per span, so 30 pieces leave only about five for each turn; far fewer would
              // lose its shape.
              auto wave = [&](float t) { return py - 20 + 4 * 4 * t * (1 - t) + 2.5f * std::sin(t * 40.0f); };
              c.Stroke(px + 3 + 90 * t0, wave(t0), px + 3 + 90 * t1, wave(t1), 1.1f, wire);
            }
        }
      }
    }
    return c.ToPicture("title backdrop");
  }();
  return cached;
}

}  // namespace content
