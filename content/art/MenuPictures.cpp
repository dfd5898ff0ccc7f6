/*
 * Paints shapes back to front on a Canvas, so later ones cover earlier ones, and turns the result
 * into a Picture. The icons go through Icon and stay in function statics after their first call.
 * The logos and cards are painted afresh on each ResourcePictures call, which
 * WriteResourcePictures uses to save them as PNG files. Every varied detail comes from hashes of
 * fixed seeds, so repeated runs give the same pixels.
 */
#include "content/art/MenuPictures.h"

#include <algorithm>
#include <cmath>

#include "content/art/Canvas.h"
#include "content/art/Pictures.h"
#include "content/art/Shapes.h"
#include "engine/backend/Screenshot.h"

namespace content {

using art::Canvas;
using eng::Vec2;
using eng::Vec3;
using eng::Vec4;

namespace {

constexpr Vec4 kWhite(1, 1, 1, 1);
constexpr float kPi = 3.14159265f;

// True when (x, y) lies inside the polygon `p` (even-odd rule).
bool Inside(const std::vector<Vec2>& p, float x, float y) {
  // Each edge that crosses the point's row to its right flips the result. Comparing the two y
  // tests skips horizontal edges and repeated points, which also keeps the division from having a
  // zero divisor. An empty polygon never enters the loop and gives false.
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) in = !in;
  return in;
}

// Fills a polygon, four samples a pixel for a soft edge.
void Polygon(Canvas& c, const std::vector<Vec2>& p, Vec4 col) {
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) {
      int hits = 0;
      for (float sy : {0.25f, 0.75f})
        for (float sx : {0.25f, 0.75f}) hits += Inside(p, x + sx, y + sy) ? 1 : 0;
      // Three of four samples inside give a coverage of 0.75. The scan covers only canvas pixels,
      // so corners may lie outside the canvas.
      if (hits) c.Blend(x, y, col, hits / 4.0f);
    }
}

std::vector<Vec2> Star(float cx, float cy, float outer, float inner) {
  std::vector<Vec2> p;
  for (int i = 0; i < 10; ++i) {
    // Starts straight up, since y grows downwards, and turns 36 degrees a step, alternating outer
    // tips and inner notches.
    float a = -kPi / 2 + i * kPi / 5, r = i % 2 ? inner : outer;
    p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  return p;
}

// A vertical gradient from `top` to `bottom` over the whole canvas.
void Sky(Canvas& c, Vec3 top, Vec3 bottom) {
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x)
      c.Set(x, y, Vec4(glm::mix(top, bottom, (y + 0.5f) / c.Height()), 1));
}

// A skyline of blocks along `ground`, lit windows on some.
void Skyline(Canvas& c, float ground, Vec4 col, Vec4 lit, uint64_t seed) {
  float x = -4;
  // The loop ends on x, not on a count; i only picks the hashes. The offset of 100 keeps the width
  // and height draws apart.
  for (int i = 0; x < c.Width(); ++i) {
    float w = 18 + 26 * art::Hash01(seed + i), h = 30 + 70 * art::Hash01(seed + 100 + i);
    c.Box(x, ground - h, w, h + 1, col);
    // Windows start 6 below the roof. Stopping at w - 5 keeps a 3-wide window inside its block.
    // Hashing the position decides which are lit, and the sum must stay non-negative for the
    // unsigned cast.
    for (float wy = ground - h + 6; wy < ground - 8; wy += 9)
      for (float wx = x + 4; wx < x + w - 5; wx += 7)
        if (art::Hash01(seed + static_cast<uint64_t>(wx * 31 + wy * 17)) < 0.22f) c.Box(wx, wy, 3, 4, lit);
    x += w + 2;
  }
}

std::shared_ptr<const eng::Picture> DeadCityCard() {
  Canvas c(320, 180);
  Sky(c, Vec3(0.10f, 0.05f, 0.20f), Vec3(0.85f, 0.35f, 0.22f));
  c.Disc(240, 52, 26, Vec4(1.0f, 0.92f, 0.78f, 0.95f));
  Skyline(c, 150, Vec4(0.12f, 0.05f, 0.10f, 1), Vec4(1.0f, 0.78f, 0.35f, 0.9f), 11);
  // Starts 2 above the skyline's ground line of 150 and so hides the feet of the blocks; the
  // walkers come after it to stand in front.
  c.Box(0, 148, 320, 32, Vec4(0.05f, 0.02f, 0.04f, 1));
  for (int i = 0; i < 5; ++i) Walker(c, 40.0f + 62 * i, 172, 40 + 8 * art::Hash01(i + 3), Vec4(0.02f, 0.01f, 0.02f, 1), i + 2);
  return c.ToPicture("promo dead city");
}

std::shared_ptr<const eng::Picture> NightRaidCard() {
  Canvas c(320, 180);
  Sky(c, Vec3(0.01f, 0.08f, 0.04f), Vec3(0.16f, 0.45f, 0.22f));
  for (int i = 0; i < 40; ++i) c.Disc(320 * art::Hash01(i + 500), 90 * art::Hash01(i + 600), 0.8f, Vec4(0.7f, 1, 0.7f, 0.8f));
  const Vec4 dark(0.01f, 0.05f, 0.02f, 1);
  // A helicopter over the tree line, its searchlight on the ground.
  Polygon(c, {{150, 70}, {150, 70}, {300, 170}, {200, 170}}, Vec4(0.7f, 1.0f, 0.6f, 0.18f));
  // The beam's apex at y 70 lies under this disc, which reaches down to 78, so the body has to
  // follow the beam.
  c.Disc(150, 62, 16, dark);
  c.Box(110, 58, 40, 6, dark);
  c.Box(90, 50, 8, 18, dark);
  c.Stroke(100, 42, 200, 40, 2.5f, dark);
  c.Stroke(150, 46, 150, 40, 3, dark);
  // Each tree is 22 wide at a spacing of 14, so neighbours overlap by 8 at the base and leave no
  // gap there.
  for (int x = 0; x < 320; x += 14) Polygon(c, {{x - 4.0f, 172}, {x + 7.0f, 110 + 30 * art::Hash01(x + 9)}, {x + 18.0f, 172}}, dark);
  c.Box(0, 168, 320, 12, dark);
  return c.ToPicture("promo night raid");
}

std::shared_ptr<const eng::Picture> LastConvoyCard() {
  Canvas c(320, 180);
  Sky(c, Vec3(0.95f, 0.62f, 0.30f), Vec3(1.0f, 0.86f, 0.55f));
  c.Disc(80, 96, 34, Vec4(1, 0.97f, 0.85f, 0.9f));
  const Vec4 dune(0.55f, 0.26f, 0.12f, 1), near(0.20f, 0.08f, 0.05f, 1);
  // One-pixel columns trace a sine, with tops between y 110 and 130. Their bottoms end between 170
  // and 190, and the near band drawn last covers that uneven edge.
  for (int x = 0; x < 320; ++x) c.Box(static_cast<float>(x), 120 + 10 * std::sin(x * 0.03f), 1, 60, dune);
  // A truck with a canvas back, dust behind it.
  for (int i = 0; i < 8; ++i) c.Disc(40.0f + i * 12, 140 - i * 2.0f, 9 + i * 1.5f, Vec4(0.85f, 0.6f, 0.4f, 0.35f));
  c.Box(120, 118, 90, 30, near);
  c.Box(210, 126, 36, 22, near);
  c.Box(222, 130, 16, 8, Vec4(1.0f, 0.8f, 0.5f, 0.8f));
  for (float wx : {138.0f, 190.0f, 232.0f}) c.Disc(wx, 150, 9, Vec4(0.05f, 0.02f, 0.02f, 1));
  // Drawn after the wheels, which reach down to y 159, so their lowest 3 pixels sink into the
  // ground.
  c.Box(0, 156, 320, 24, near);
  return c.ToPicture("promo last convoy");
}

// The game-service logos: a controller on a green tile, and rings on a teal one.
std::shared_ptr<const eng::Picture> PlayGamesLogo() {
  Canvas c(128, 128);
  Polygon(c, {{64, 6}, {116, 36}, {116, 92}, {64, 122}, {12, 92}, {12, 36}}, Vec4(0.18f, 0.62f, 0.32f, 1));
  const Vec4 pad(1, 1, 1, 1);
  c.Stroke(40, 62, 88, 62, 30, pad);
  c.Disc(38, 74, 16, pad);
  c.Disc(90, 74, 16, pad);
  // The same colour as the tile, so the cross and buttons look cut through the pad. Change both
  // together.
  const Vec4 mark(0.18f, 0.62f, 0.32f, 1);
  c.Box(33, 59, 14, 4, mark);
  c.Box(38, 54, 4, 14, mark);
  c.Disc(86, 57, 3.5f, mark);
  c.Disc(94, 65, 3.5f, mark);
  return c.ToPicture("ServiceIcons/play_games");
}

std::shared_ptr<const eng::Picture> GameCircleLogo() {
  Canvas c(128, 128);
  c.Disc(64, 64, 60, Vec4(0.10f, 0.45f, 0.55f, 1));
  for (float r : {44.0f, 28.0f})
    for (int i = 0; i < 180; ++i) {
      // Each ring is 180 short chords of 2 degrees, about 1.5 pixels long at radius 44, too short
      // to show corners.
      float a0 = i * 2 * kPi / 180, a1 = (i + 1) * 2 * kPi / 180;
      c.Stroke(64 + r * std::cos(a0), 64 + r * std::sin(a0), 64 + r * std::cos(a1), 64 + r * std::sin(a1), 7,
               Vec4(1.0f, 0.62f, 0.18f, 1));
    }
  c.Disc(64, 64, 9, kWhite);
  return c.ToPicture("ServiceIcons/gamecircle");
}

// `paint` is a plain function pointer, so only lambdas without captures can be passed.
std::shared_ptr<const eng::Picture> Icon(const std::string& name, void (*paint)(Canvas&)) {
  Canvas c(96, 96);
  paint(c);
  return c.ToPicture(name);
}

}  // namespace

std::shared_ptr<const eng::Picture> StarIconPicture() {
  // The centre at y 52 balances the star in 96 pixels: its top tip is at 10 and its lower tips are
  // near 86.
  static auto cached = Icon("menu star icon", [](Canvas& c) { Polygon(c, Star(48, 52, 42, 17), kWhite); });
  return cached;
}

std::shared_ptr<const eng::Picture> TrophyIconPicture() {
  static auto cached = Icon("menu trophy icon", [](Canvas& c) {
    Polygon(c, {{22, 14}, {74, 14}, {68, 44}, {56, 56}, {40, 56}, {28, 44}}, kWhite);
    c.Disc(48, 40, 18, kWhite);
    c.Box(42, 54, 12, 16, kWhite);
    c.Box(30, 70, 36, 10, kWhite);
    // `side` mirrors the handle about x 48: it runs from 22 out to 12 on the left and from 74 out
    // to 84 on the right.
    for (float side : {-1.0f, 1.0f}) {
      c.Stroke(48 + side * 26, 20, 48 + side * 36, 24, 5, kWhite);
      c.Stroke(48 + side * 36, 24, 48 + side * 26, 40, 5, kWhite);
    }
  });
  return cached;
}

std::shared_ptr<const eng::Picture> GamesIconPicture() {
  static auto cached = Icon("menu games icon", [](Canvas& c) {
    for (float y : {16.0f, 52.0f})
      for (float x : {16.0f, 52.0f}) {
        // Two crossing boxes leave the four 4-pixel corners open, and the discs fill them to make
        // a rounded 28-pixel tile. Tiles at 16 and 52 leave a gap of 8 and equal margins of 16.
        c.Box(x + 4, y, 20, 28, kWhite);
        c.Box(x, y + 4, 28, 20, kWhite);
        for (float dy : {4.0f, 24.0f})
          for (float dx : {4.0f, 24.0f}) c.Disc(x + dx, y + dy, 4, kWhite);
      }
  });
  return cached;
}

std::vector<ResourcePicture> ResourcePictures() {
  return {{"ServiceIcons/play_games.png", PlayGamesLogo()},
          {"ServiceIcons/gamecircle.png", GameCircleLogo()},
          {"CrossPromoImages/deadcity.png", DeadCityCard()},
          {"CrossPromoImages/nightraid.png", NightRaidCard()},
          {"CrossPromoImages/lastconvoy.png", LastConvoyCard()}};
}

bool WriteResourcePictures(const std::filesystem::path& folder) {
  bool ok = true;
  // The write stands before `&& ok`, so one failure does not stop the remaining pictures from
  // being written.
  for (const ResourcePicture& r : ResourcePictures()) ok = eng::WritePng(folder / r.path, *r.picture) && ok;
  return ok;
}

}  // namespace content
