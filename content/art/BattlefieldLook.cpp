// The battlefield's look: the coloured ground, ruins, crates and sandbags on
// the scenery colliders, decor around the spawn area, and the dusk light.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtx/quaternion.hpp>

#include "content/art/Look.h"
#include "content/art/Shapes.h"
#include "engine/render/Renderer.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace content {

using namespace content::art;
using eng::MeshBuilder;
using eng::Object;

namespace {

using Height = std::function<float(float, float)>;

// Colours of the ground.
const Vec4 kGrassDry = Rgb(0.70f, 0.60f, 0.35f);
const Vec4 kGrassOlive = Rgb(0.47f, 0.46f, 0.26f);
const Vec4 kGrassDark = Rgb(0.34f, 0.31f, 0.18f);
const Vec4 kDirt = Rgb(0.50f, 0.39f, 0.28f);
const Vec4 kMud = Rgb(0.27f, 0.19f, 0.13f);
const Vec4 kScorch = Rgb(0.13f, 0.11f, 0.10f);

float SmoothStep(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// A worn track as a chain of points in the xz plane (y unused), with a width.
struct Track {
  std::vector<Vec3> points;
};

// The zombies' ways in, relative to the battlefield's centre: from each
// spawn point a few steps along its facing, then straight at the player.
// Without spawn points, a fan like the game's.
std::vector<Track> ZombieTracks(eng::World& world, Vec3 centre) {
  std::vector<Track> tracks;
  for (Object* o : world.LiveObjects()) {
    if (o->Name().rfind("SpawnPoint", 0) != 0 && o->Name() != "Spawner") continue;
    Vec3 p = o->Position() - centre, f = o->Forward();
    f.y = 0;
    f = eng::SafeNormalize(f);
    tracks.push_back({{p, p + f * 9.0f, Vec3(0)}});
  }
  if (tracks.empty())
    for (float bearing : {-30.0f, -18.0f, -6.0f, 6.0f, 18.0f, 30.0f}) {
      float r = glm::radians(bearing);
      tracks.push_back({{Vec3(std::sin(r), 0, std::cos(r)) * 75.0f, Vec3(0)}});
    }
  return tracks;
}

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b, float& along) {
  Vec2 ab = b - a;
  float len2 = glm::dot(ab, ab);
  along = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * along));
}

// 1 on a track, 0 well off it; tracks widen where they near the player.
float TrackWeight(float x, float z, const std::vector<Track>& tracks) {
  Vec2 p(x, z);
  float best = 0;
  float wobble = 0.9f * (Fbm(x, z, 0.35f, 2, 61) - 0.5f);
  for (const Track& t : tracks)
    for (size_t i = 0; i + 1 < t.points.size(); ++i) {
      float along;
      Vec2 a(t.points[i].x, t.points[i].z), b(t.points[i + 1].x, t.points[i + 1].z);
      float d = SegmentDistance(p, a, b, along) + wobble;
      float fromPlayer = glm::length(p);
      float width = 0.9f + 0.5f * (1 - SmoothStep(5, 45, fromPlayer));
      // The tracks fade out near the player, so they do not merge into one bare patch.
      best = std::max(best, (1 - SmoothStep(width * 0.5f, width, d)) * SmoothStep(4, 14, fromPlayer));
    }
  // The trampled ground where the player holds out.
  best = std::max(best, 0.8f * (1 - SmoothStep(2.0f, 4.5f, glm::length(p) + wobble * 2)));
  return best;
}

// Shell craters: (x, z, radius).
constexpr Vec3 kCraters[] = {{-14, 34, 2.6f}, {11, 58, 3.2f}, {-27, 71, 2.4f}, {26, 39, 2.0f},
                             {2, 84, 3.0f},   {-6, 24, 1.6f}, {36, 88, 2.8f},  {-40, 96, 3.4f}};

Vec4 GroundColor(float x, float z, float h, float hollow, const std::vector<Track>& tracks) {
  float n1 = Fbm(x, z, 0.045f, 4, 3);
  float n2 = Fbm(x, z, 0.21f, 3, 5);
  Vec4 c = Mix(kGrassOlive, kGrassDry, SmoothStep(0.3f, 0.7f, n1));
  c = Mix(c, kGrassDark, 0.6f * SmoothStep(0.55f, 0.8f, n2));
  // Mud gathers in hollows.
  c = Mix(c, kMud, SmoothStep(0.05f, 0.35f, hollow + 0.25f * (n2 - 0.5f)));
  float track = TrackWeight(x, z, tracks);
  c = Mix(c, Mix(kDirt, kMud, 0.5f * n2), 0.85f * track);
  for (Vec3 k : kCraters) {
    float d = glm::length(Vec2(x - k.x, z - k.y)) / k.z;
    if (d < 1.6f) {
      c = Mix(c, kScorch, 0.9f * (1 - SmoothStep(0.4f, 1.05f, d)));
      c = Mix(c, kDirt, 0.5f * (SmoothStep(0.8f, 1.05f, d) - SmoothStep(1.15f, 1.6f, d)));
    }
  }
  (void)h;
  float grain = 0.9f + 0.2f * ValueNoise(x * 1.7f, z * 1.7f, 9);
  return Shade(c, grain);
}

// Ring spacing of the ground at `r` metres from the player: 1.25 m out to
// 20 m, the terrain's own cells by the spawn line, then widening fast in the
// fog, where a ring is a pixel row or less.
float RingStep(float r, float cell) {
  if (r < 20) return 1.25f;
  if (r < 40) return 1.25f + (cell - 1.25f) * (r - 20) / 20;
  if (r < 110) return cell + cell * (r - 40) / 70;  // two cells at 110 m
  return cell * 2 + (r - 110) * 0.35f;
}

// The ground in its object's space; colours follow the battlefield's own
// coordinates (the object's position is the battlefield's centre, where the
// player stands). Rings and spokes around the player: on screen their cells
// stay about the same size near and far, where a square grid would crowd the
// horizon with sliver triangles (and every triangle costs a software
// rasteriser frame time, however small).
// `coarse` widens the rings and spokes that many times (lower graphics quality).
MeshPtr GroundMesh(const eng::Terrain& terrain, Vec3 at, const std::vector<Track>& tracks, int coarse = 1) {
  const Vec3 base = at + terrain.origin;
  const float reach = std::min({at.x - base.x, base.x + terrain.SizeX() - at.x, at.z - base.z, base.z + terrain.SizeZ() - at.z});
  std::vector<float> radii{0};
  while (radii.back() < reach - 0.5f)
    radii.push_back(std::min(radii.back() + RingStep(radii.back(), terrain.cellSize) * static_cast<float>(coarse), reach));
  const uint32_t kSpokes = 144 / static_cast<uint32_t>(std::max(coarse, 1));  // 2.5 degrees apart at full detail
  MeshBuilder b("ground");
  eng::Mesh& m = b.Current();
  auto height = [&](float x, float z) { return terrain.HeightAt(x, z); };
  for (float r : radii)
    for (uint32_t i = 0; i < kSpokes; ++i) {
      float a = glm::two_pi<float>() * static_cast<float>(i) / kSpokes;
      float x = at.x + r * std::sin(a), z = at.z + r * std::cos(a);
      float h = height(x, z);
      float around = 0.25f * (height(x - 6, z) + height(x + 6, z) + height(x, z - 6) + height(x, z + 6));
      m.positions.push_back(Vec3(x, h, z) - at);
      m.normals.push_back(Vec3(0, 1, 0));
      m.colors.push_back(GroundColor(x - at.x, z - at.z, h, around - h, tracks));
    }
  for (uint32_t j = 0; j + 1 < radii.size(); ++j)
    for (uint32_t i = 0; i < kSpokes; ++i) {
      uint32_t a = j * kSpokes + i, bb = j * kSpokes + (i + 1) % kSpokes, c = a + kSpokes, d = bb + kSpokes;
      // Outwards is +z and round is +x at the first spoke: both triangles face +y.
      if (j > 0) m.indices.insert(m.indices.end(), {a, c, bb});
      m.indices.insert(m.indices.end(), {bb, c, d});
    }
  RecomputeNormals(m, 0);
  return b.Build();
}

// A grass blade: one thin triangle (the grass mesh is drawn from both
// sides), lit like the ground under it (normals up) so blades never turn
// black against the light.
void Blade(eng::Mesh& m, Vec3 base, Vec3 tip, Vec3 side, Vec4 root, Vec4 top) {
  const uint32_t i = static_cast<uint32_t>(m.positions.size());
  m.positions.insert(m.positions.end(), {base - side, base + side, tip});
  m.colors.insert(m.colors.end(), {root, root, top});
  for (int v = 0; v < 3; ++v) m.normals.push_back(Vec3(0, 1, 0));
  m.indices.insert(m.indices.end(), {i, i + 1, i + 2});
}

// Scattered scenery thinned for lower graphics quality keeps this fraction of
// its pieces: reduced, then sparse.
constexpr float kReducedKeep = 0.5f, kSparseKeep = 0.25f;

// Whether piece `i` of a scattering stays in a version keeping `keep` of them.
bool Kept(uint64_t i, uint64_t salt, float keep) { return keep >= 1 || Hash01(i * 13 + salt) < keep; }

// `full` drawing `reduced` and then `sparse` when the renderer lowers the
// scenery detail; a null `reduced` keeps the full mesh at reduced detail.
MeshPtr WithSparser(MeshPtr full, MeshPtr reduced, MeshPtr sparse) {
  auto r = std::make_shared<eng::Mesh>(reduced ? *reduced : *full);
  r->sparser = std::move(sparse);
  auto f = std::make_shared<eng::Mesh>(*full);
  f->sparser = std::move(r);
  return f;
}

// Dry grass tufts off the tracks, thick near the player and in view. Past
// about 60 m a tuft is a few pixels in the fog, so they thin out there.
// `keep` is the fraction of tufts kept (lower graphics quality).
MeshPtr GrassMesh(const Height& height, const std::vector<Track>& tracks, float keep = 1) {
  MeshBuilder b("grass");
  eng::Mesh& m = b.Current();
  for (uint64_t i = 0; i < 2200; ++i) {
    if (!Kept(i, 23001, keep)) continue;
    float z = 2 + 93 * std::pow(Hash01(i * 3 + 2), 1.7f);
    float x = (z * 1.1f + 6) * (2 * Hash01(i * 3 + 1) - 1);
    if (TrackWeight(x, z, tracks) > 0.35f) continue;
    // Tufts gather in patches.
    if (Fbm(x, z, 0.08f, 2, 77) < 0.38f) continue;
    float y = height(x, z);
    float tall = 0.3f + 0.5f * Hash01(i + 7000);
    float tone = Hash01(i + 9000);
    Vec4 top = Mix(Rgb(0.80f, 0.68f, 0.40f), Rgb(0.55f, 0.52f, 0.30f), tone);
    Vec4 root = Shade(top, 0.55f);
    // Few, broad blades per tuft: the triangle count, not the blade count, costs frame time.
    // Past 40 m a tuft is a smudge a few pixels tall, and two or three blades make the same one.
    int blades = (z > 40 ? 2 : 3) + static_cast<int>(Hash01(i + 11000) * (z > 40 ? 2 : 3));
    for (int k = 0; k < blades; ++k) {
      uint64_t kk = i * 16 + static_cast<uint64_t>(k);
      float yaw = 6.2831853f * Hash01(kk + 13000), lean = 0.15f + 0.5f * Hash01(kk + 15000);
      float h = tall * (0.6f + 0.5f * Hash01(kk + 17000));
      Vec3 out(std::cos(yaw), 0, std::sin(yaw));
      Vec3 base = Vec3(x, y - 0.02f, z) + out * (0.06f * Hash01(kk + 19000));
      Vec3 tip = base + Vec3(0, h, 0) + out * (h * lean);
      Vec3 side = Vec3(-out.z, 0, out.x) * (0.016f + 0.012f * Hash01(kk + 21000));
      Blade(m, base, tip, side, root, top);
    }
  }
  m.twoSided = true;
  return b.Build();
}

// Stones and sticks strewn over the near field.
MeshPtr ClutterMesh(const Height& height, float keep = 1) {
  MeshBuilder b("clutter");
  for (uint64_t i = 0; i < 650; ++i) {
    if (!Kept(i, 23002, keep)) continue;
    float z = 2 + 60 * std::pow(Hash01(i * 5 + 1), 1.4f);
    // Past 30 m a stone is a pixel or two: a third of them do.
    if (z > 30 && Hash01(i * 5 + 9) < 0.67f) continue;
    float x = (z * 1.1f + 5) * (2 * Hash01(i * 5 + 2) - 1);
    float s = 0.05f + 0.18f * Hash01(i * 5 + 3) * Hash01(i * 5 + 4);
    eng::Quat q = eng::AngleAxis(360 * Hash01(i + 500), eng::kUp) * eng::AngleAxis(25 * Hash01(i + 600), eng::kRight);
    if (Hash01(i + 700) < 0.2f) {
      b.Box(Vec3(0.04f, 0.03f, 0.5f + 0.6f * Hash01(i + 800)), Rgb(0.28f, 0.21f, 0.15f),
            {.position = {x, height(x, z) + 0.01f, z}, .rotation = q});
    } else {
      // Few-sided stones catch more sun than round ones did: a touch darker keeps them reading as pebbles.
      float g = 0.28f + 0.16f * Hash01(i + 900);
      b.Sphere(s, Rgb(g, g * 0.8f, g * 0.6f),
               {.position = {x, height(x, z) + s * 0.1f, z}, .rotation = q, .scale = {1.3f, 0.55f, 1}}, 5, 2);
    }
  }
  b.ColorNoise(0.1f, 91);
  return b.Build();
}

eng::Quat AlongDirection(Vec3 dir) { return glm::rotation(Vec3(0, 1, 0), eng::SafeNormalize(dir)); }

// A branch (or trunk) from `from` along `dir`, tapering, with smaller branches off it.
// Branches stop at `lastDepth` (2: twigs; fewer for lower graphics quality).
void Branch(MeshBuilder& b, Vec3 from, Vec3 dir, float length, float radius, int depth, uint64_t seed, int lastDepth = 2) {
  const Vec4 bark = Rgb(0.24f, 0.20f, 0.17f), charred = Rgb(0.11f, 0.10f, 0.09f);
  dir = eng::SafeNormalize(dir);
  std::vector<Ring> rings;
  const int n = depth == 0 ? 4 : 2;  // a few crooks read as well as many at tree distance
  for (int i = 0; i <= n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(n);
    float r = radius * (1 - 0.85f * t);
    Vec4 c = depth == 0 ? Mix(charred, bark, SmoothStep(0.0f, 0.35f, t)) : bark;
    // A slight crook every ring.
    Vec3 crook(0.08f * length * (Hash01(seed + i * 5) - 0.5f), 0, 0.08f * length * (Hash01(seed + i * 7) - 0.5f));
    rings.push_back({Vec3(0, t * length, 0) + crook * t, r, r, c});
  }
  Tube(b, rings, depth == 0 ? 6 : depth == 1 ? 4 : 3, {.position = from, .rotation = AlongDirection(dir)}, seed);
  if (depth >= lastDepth) return;
  int kids = depth == 0 ? 4 + static_cast<int>(Hash01(seed + 1) * 3) : 1 + static_cast<int>(Hash01(seed + 2) * 2.5f);
  for (int k = 0; k < kids; ++k) {
    uint64_t ks = seed * 31 + static_cast<uint64_t>(k) * 977;
    float t = 0.4f + 0.5f * Hash01(ks + 1);
    float yaw = 360 * Hash01(ks + 2);
    Vec3 side(std::cos(glm::radians(yaw)), 0, std::sin(glm::radians(yaw)));
    Vec3 kidDir = eng::SafeNormalize(dir * 0.6f + side * 0.8f + Vec3(0, 0.35f, 0));
    Vec3 start = from + dir * (t * length);
    Branch(b, start, kidDir, length * (0.35f + 0.2f * Hash01(ks + 3)), radius * (1 - 0.85f * t) * 0.8f, depth + 1, ks,
           lastDepth);
  }
}

MeshPtr TreesMesh(const Height& height, int lastDepth = 2) {
  MeshBuilder b("dead trees");
  // Beyond the spawn fan's edges and behind the spawn line; (x, z, height).
  constexpr Vec3 kTrees[] = {{-58, 62, 9},  {-66, 84, 11}, {-49, 96, 7.5f}, {-74, 48, 8},  {55, 58, 10},
                             {63, 77, 8.5f}, {47, 99, 12}, {76, 95, 9},     {-22, 118, 10}, {18, 112, 8},
                             {34, 126, 11}, {-44, 128, 9}, {-31, 42, 4.5f}, {40, 30, 5.5f}, {-88, 70, 12},
                             {90, 66, 10}};
  uint64_t seed = 100;
  for (Vec3 t : kTrees) {
    float y = height(t.x, t.y);
    Vec3 lean(0.15f * (Hash01(seed) - 0.5f), 1, 0.15f * (Hash01(seed + 1) - 0.5f));
    Branch(b, Vec3(t.x, y - 0.3f, t.y), lean, t.z, 0.05f * t.z, 0, seed, lastDepth);
    seed += 17;
  }
  // Burnt stumps.
  constexpr Vec3 kStumps[] = {{-20, 55, 1.1f}, {24, 68, 0.8f}, {-35, 82, 1.4f}, {8, 31, 0.6f}, {42, 45, 1.0f}};
  for (Vec3 s : kStumps) Branch(b, Vec3(s.x, height(s.x, s.y) - 0.1f, s.y), Vec3(0, 1, 0), s.z, 0.25f, 2, seed++);
  return b.Build();
}

// Broken blocks, planks and bent rebar in heaps.
void RubbleHeap(MeshBuilder& b, Vec3 at, float size, uint64_t seed, const Height& height, float keep) {
  const Vec4 stone = Rgb(0.48f, 0.44f, 0.40f), brick = Rgb(0.46f, 0.27f, 0.20f), wood = Rgb(0.30f, 0.22f, 0.15f);
  int pieces = static_cast<int>(8 * size);
  for (int i = 0; i < pieces; ++i) {
    uint64_t k = seed * 101 + static_cast<uint64_t>(i) * 7;
    // The first few pieces of a heap always stay, so a thinned heap still reads as one.
    if (i >= 3 && !Kept(k, 23003, keep)) continue;
    float a = 6.2831853f * Hash01(k), r = size * std::sqrt(Hash01(k + 1));
    float x = at.x + std::cos(a) * r, z = at.z + std::sin(a) * r;
    float s = (0.15f + 0.35f * Hash01(k + 2)) * (1.2f - r / (size + 0.01f) * 0.6f);
    Vec4 c = Hash01(k + 3) < 0.4f ? brick : stone;
    c = Shade(c, 0.75f + 0.4f * Hash01(k + 4));
    eng::Quat q = eng::AngleAxis(360 * Hash01(k + 5), eng::kUp) * eng::AngleAxis(40 * Hash01(k + 6), eng::kRight);
    if (Hash01(k + 7) < 0.15f) {
      b.Box(Vec3(0.18f, 0.05f, 1.2f + Hash01(k + 8)), wood, {.position = {x, height(x, z) + 0.08f, z}, .rotation = q});
    } else {
      b.Box(Vec3(s * 1.4f, s * 0.7f, s), c, {.position = {x, height(x, z) + s * 0.2f, z}, .rotation = q});
    }
  }
}

MeshPtr RubbleMesh(const Height& height, float keep = 1) {
  MeshBuilder b("rubble");
  constexpr Vec3 kHeaps[] = {{-36, 55, 2.5f}, {-42, 60, 1.8f}, {40, 66, 2.2f},  {-10, 101, 2.8f}, {3, 106, 1.5f},
                             {-48, 77, 1.6f}, {52, 84, 1.8f},  {-15, 46, 1.0f}, {21, 49, 1.1f},   {60, 110, 2.4f},
                             {-62, 108, 2.6f}};
  uint64_t seed = 7;
  for (Vec3 h : kHeaps) RubbleHeap(b, Vec3(h.x, 0, h.y), h.z, seed++, height, keep);
  b.ColorNoise(0.08f, 31);
  return b.Build();
}

// Shells of houses far behind the spawn line, and a row of leaning telegraph poles.
MeshPtr SkylineMesh(const Height& height) {
  MeshBuilder b("ruins far");
  const Vec4 wall = Rgb(0.34f, 0.30f, 0.29f);
  constexpr Vec3 kHouses[] = {{-55, 132, 9}, {-18, 140, 12}, {26, 136, 8}, {64, 128, 10}, {-90, 118, 7}, {95, 120, 8}};
  uint64_t seed = 3;
  for (Vec3 h : kHouses) {
    float y = height(h.x, h.y);
    float w = h.z, tall = h.z * 0.8f;
    // Two walls with window gaps, their tops broken.
    for (int face = 0; face < 2; ++face) {
      int cols = static_cast<int>(w / 1.5f);
      for (int c = 0; c < cols; ++c)
        for (int r = 0; r < static_cast<int>(tall / 1.5f); ++r) {
          uint64_t k = seed * 1000 + static_cast<uint64_t>(face * 500 + c * 20 + r);
          auto topOf = [&](int cc) {
            return tall * (0.45f + 0.55f * ValueNoise(static_cast<float>(cc) * 0.6f, static_cast<float>(seed), 7));
          };
          float top = topOf(c);
          if (r * 1.5f > top) continue;
          bool window = (c % 3 == 1) && (r % 2 == 1);
          if (window) continue;
          Vec3 p = face == 0 ? Vec3(h.x - w * 0.5f + c * 1.5f + 0.75f, y + r * 1.5f + 0.75f, h.y)
                             : Vec3(h.x - w * 0.5f, y + r * 1.5f + 0.75f, h.y + c * 1.5f - w * 0.3f);
          Vec3 size = face == 0 ? Vec3(1.5f, 1.5f, 0.4f) : Vec3(0.4f, 1.5f, 1.5f);
          // From 120 m off only the wall's faces, its ends, window reveals and
          // broken top show: the faces between neighbouring blocks are left out.
          auto gap = [&](int cc, int rr) {
            return cc < 0 || cc >= cols || rr < 0 || rr * 1.5f > topOf(cc) || rr >= static_cast<int>(tall / 1.5f) ||
                   ((cc % 3 == 1) && (rr % 2 == 1));
          };
          const uint8_t broad = face == 0 ? eng::kBoxFront | eng::kBoxBack : eng::kBoxLeft | eng::kBoxRight;
          const uint8_t before = face == 0 ? eng::kBoxLeft : eng::kBoxBack, after = face == 0 ? eng::kBoxRight : eng::kBoxFront;
          uint8_t faces = broad;
          if (gap(c - 1, r)) faces |= before;
          if (gap(c + 1, r)) faces |= after;
          if (gap(c, r + 1)) faces |= eng::kBoxTop;
          if (r > 0 && gap(c, r - 1)) faces |= eng::kBoxBottom;
          b.Box(size, Shade(wall, 0.85f + 0.3f * Hash01(k)), {.position = p}, faces);
        }
    }
    ++seed;
  }
  const Vec4 pole = Rgb(0.20f, 0.16f, 0.13f);
  std::vector<Vec3> tops;
  for (int i = -5; i <= 5; ++i) {
    float x = static_cast<float>(i) * 22.0f + 6, z = 112 + 0.15f * x;
    float tilt = 6 * (Hash01(static_cast<uint64_t>(i + 50)) - 0.5f);
    eng::Quat q = eng::AngleAxis(tilt, eng::kForward);
    Vec3 base(x, height(x, z), z);
    b.Cylinder(0.13f, 8.5f, pole, {.position = base + q * Vec3(0, 4.25f, 0), .rotation = q}, 6);
    b.Box(Vec3(1.8f, 0.12f, 0.12f), pole, {.position = base + q * Vec3(0, 7.8f, 0), .rotation = q});
    tops.push_back(base + q * Vec3(0, 7.75f, 0));
  }
  // Sagging wires between the poles.
  for (size_t i = 0; i + 1 < tops.size(); ++i)
    for (float side : {-0.8f, 0.8f}) {
      const int n = 8;
      for (int s = 0; s < n; ++s) {
        auto at = [&](float t) {
          Vec3 p = glm::mix(tops[i], tops[i + 1], t);
          p.y -= 1.4f * 4 * t * (1 - t);
          return p;
        };
        Vec3 a = at(static_cast<float>(s) / n) + Vec3(side, 0, 0), c = at(static_cast<float>(s + 1) / n) + Vec3(side, 0, 0);
        b.Cylinder(0.03f, glm::length(c - a), Rgb(0.08f, 0.07f, 0.07f),
                   {.position = (a + c) * 0.5f, .rotation = AlongDirection(c - a)}, 3);
      }
    }
  return b.Build();
}

// Beyond this (metres at a 60-degree view) a wall's blocks keep only the
// faces that show between their 2 cm joints from afar: the fronts and backs,
// the tops of the broken courses and the ends of the wall.
constexpr float kWallFarDistance = 25.0f;

// A ruined wall of `size`: courses of blocks, the top broken away in places.
MeshPtr WallMesh(Vec3 size, uint64_t seed) {
  MeshBuilder near("ruined wall"), far("ruined wall far");
  const float course = 0.26f, block = 0.42f;
  const int rows = std::max(1, static_cast<int>(size.y / course));
  const int cols = std::max(1, static_cast<int>(size.x / block) + 1);
  const float bottom = -size.y * 0.5f;
  for (int r = 0; r < rows; ++r) {
    float stagger = (r % 2) ? block * 0.5f : 0.0f;
    for (int c = 0; c <= cols; ++c) {
      float x0 = -size.x * 0.5f + c * block - stagger, x1 = x0 + block;
      x0 = std::max(x0, -size.x * 0.5f);
      x1 = std::min(x1, size.x * 0.5f);
      if (x1 - x0 < 0.05f) continue;
      float cx = (x0 + x1) * 0.5f;
      float u = cx / size.x + 0.5f;
      // The broken top: full height at the ends of a span, bites out of it elsewhere.
      float top = size.y * (0.5f + 0.5f * Fbm(u * 3, static_cast<float>(seed), 1.0f, 3, seed));
      top = std::max(top, size.y * (0.35f + 0.65f * SmoothStep(0.3f, 0.0f, std::min(u, 1 - u))));
      float y = r * course + course * 0.5f;
      if (y > top) continue;
      uint64_t k = seed * 7919 + static_cast<uint64_t>(r * 131 + c);
      float shade = 0.8f + 0.35f * Hash01(k);
      Vec4 col = Hash01(k + 1) < 0.25f ? Rgb(0.50f, 0.30f, 0.22f) : Rgb(0.52f, 0.48f, 0.43f);
      // Soot creeps up from the bottom.
      col = Mix(Shade(col, shade), Rgb(0.12f, 0.11f, 0.1f), 0.6f * (1 - SmoothStep(0.0f, 1.4f, y)) * Hash01(k + 2));
      float inset = 0.03f * (Hash01(k + 3) - 0.5f);
      const Vec3 brick(x1 - x0 - 0.02f, course - 0.02f, size.z + inset);
      const eng::ShapePose at{.position = {cx, bottom + y, 0}};
      near.Box(brick, col, at, r == 0 ? eng::kBoxAllFaces & ~eng::kBoxBottom : eng::kBoxAllFaces);
      uint8_t seen = eng::kBoxFront | eng::kBoxBack;
      if (r + 1 == rows || y + course > top) seen |= eng::kBoxTop;
      if (x0 <= -size.x * 0.5f) seen |= eng::kBoxLeft;
      if (x1 >= size.x * 0.5f) seen |= eng::kBoxRight;
      far.Box(brick, col, at, seen);
    }
  }
  // Mortar core, so no light shows between the blocks.
  const Vec3 core(size.x - 0.04f, size.y * 0.35f, size.z * 0.8f);
  const eng::ShapePose coreAt{.position = {0, bottom + size.y * 0.175f, 0}};
  near.Box(core, Rgb(0.3f, 0.28f, 0.25f), coreAt, eng::kBoxAllFaces & ~eng::kBoxBottom);
  far.Box(core, Rgb(0.3f, 0.28f, 0.25f), coreAt, eng::kBoxFront | eng::kBoxBack);
  // Fallen blocks at its foot.
  for (int i = 0; i < static_cast<int>(size.x * 1.5f); ++i) {
    uint64_t k = seed * 313 + static_cast<uint64_t>(i);
    float x = size.x * (Hash01(k) - 0.5f);
    float z = (Hash01(k + 1) < 0.5f ? -1.0f : 1.0f) * (size.z * 0.5f + 0.25f + 0.8f * Hash01(k + 2));
    eng::Quat q = eng::AngleAxis(360 * Hash01(k + 3), eng::kUp) * eng::AngleAxis(30 * Hash01(k + 4), eng::kRight);
    for (MeshBuilder* b : {&near, &far})
      b->Box(Vec3(block, course, size.z * 0.8f) * (0.6f + 0.5f * Hash01(k + 5)),
             Shade(Rgb(0.5f, 0.46f, 0.41f), 0.7f + 0.4f * Hash01(k + 6)), {.position = {x, bottom + 0.08f, z}, .rotation = q});
  }
  // The shade noise follows vertex positions, so both versions get the same shades.
  near.ColorNoise(0.06f, seed);
  far.ColorNoise(0.06f, seed);
  auto mesh = std::make_shared<eng::Mesh>(std::move(near.Current()));
  mesh->lod = far.Build();
  mesh->lodDistance = kWallFarDistance;
  return mesh;
}

MeshPtr CrateMesh(Vec3 size) {
  MeshBuilder b("crate");
  const Vec4 board = Rgb(0.52f, 0.40f, 0.25f), frame = Rgb(0.38f, 0.28f, 0.17f), gap = Rgb(0.2f, 0.15f, 0.1f);
  Vec3 h = size * 0.5f;
  b.Box(size * 0.985f, board);
  // Plank seams on the sides.
  for (int i = 1; i < 4; ++i) {
    float y = -h.y + size.y * static_cast<float>(i) / 4;
    b.Box(Vec3(size.x * 0.99f, 0.012f, size.z * 0.99f + 0.004f), gap, {.position = {0, y, 0}});
  }
  // The frame: twelve edges and a brace across two faces.
  const float t = std::min(size.x, size.y) * 0.1f;
  for (float sy : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f}) {
      b.Box(Vec3(size.x, t, t), frame, {.position = {0, sy * (h.y - t * 0.5f), sz * (h.z - t * 0.5f)}});
      b.Box(Vec3(t, t, size.z), frame, {.position = {sy * (h.x - t * 0.5f), sz * (h.y - t * 0.5f), 0}});
      b.Box(Vec3(t, size.y, t), frame, {.position = {sy * (h.x - t * 0.5f), 0, sz * (h.z - t * 0.5f)}});
    }
  float diag = std::sqrt(size.x * size.x + size.y * size.y) - 2 * t;
  float angle = glm::degrees(std::atan2(size.y, size.x));
  for (float sz : {-1.0f, 1.0f})
    b.Box(Vec3(diag, t, t * 0.6f), frame,
          {.position = {0, 0, sz * (h.z - t * 0.2f)}, .rotation = eng::AngleAxis(sz * angle, eng::kForward)});
  b.ColorNoise(0.08f, 41);
  return b.Build();
}

MeshPtr SandbagMesh(Vec3 size) {
  MeshBuilder b("sandbags");
  const float bagLength = 0.6f, bagHeight = 0.22f;
  const int rows = std::max(1, static_cast<int>(size.y / bagHeight));
  const float bottom = -size.y * 0.5f;
  for (int r = 0; r < rows; ++r) {
    float offset = (r % 2) ? bagLength * 0.5f : 0.0f;
    float inset = 0.04f * static_cast<float>(r);  // a battered face: upper rows set back
    int n = static_cast<int>(size.x / bagLength) + 1;
    for (int i = 0; i <= n; ++i) {
      float x = -size.x * 0.5f + bagLength * 0.5f + i * bagLength - offset;
      if (x < -size.x * 0.5f + 0.2f || x > size.x * 0.5f - 0.2f) continue;
      uint64_t k = static_cast<uint64_t>(r * 97 + i);
      float shade = 0.8f + 0.35f * Hash01(k);
      Vec4 c = Shade(Hash01(k + 1) < 0.3f ? Rgb(0.46f, 0.44f, 0.30f) : Rgb(0.58f, 0.49f, 0.34f), shade);
      float depth = size.z - inset;
      // Bags bulge and sag a little each, and overlap their neighbours.
      float fat = 1.1f + 0.15f * Hash01(k + 3);
      b.Capsule(0.12f, bagLength * 1.02f, c,
                {.position = {x, bottom + bagHeight * (r + 0.5f), -inset * 0.5f},
                 .rotation = eng::AngleAxis(90, eng::kForward) * eng::AngleAxis(10 * (Hash01(k + 2) - 0.5f), eng::kUp),
                 .scale = {bagHeight / 0.24f * fat, 1, depth / 0.24f}},
                7, 2);
    }
  }
  // Posts and a strand of wire along the top.
  const Vec4 post = Rgb(0.28f, 0.2f, 0.13f), wire = Rgb(0.12f, 0.11f, 0.1f);
  for (float x : {-size.x * 0.42f, 0.0f, size.x * 0.42f})
    b.Cylinder(0.04f, size.y + 0.55f, post, {.position = {x, bottom + (size.y + 0.55f) * 0.5f, -size.z * 0.25f}}, 6);
  for (int s = 0; s < 12; ++s) {
    float x0 = -size.x * 0.42f + size.x * 0.84f * s / 12, x1 = -size.x * 0.42f + size.x * 0.84f * (s + 1) / 12;
    float sag = 0.12f * std::sin(3.14159f * std::fmod(static_cast<float>(s) / 6, 1.0f));
    b.Cylinder(0.008f, x1 - x0, wire,
               {.position = {(x0 + x1) * 0.5f, bottom + size.y + 0.45f - sag, -size.z * 0.25f},
                .rotation = eng::AngleAxis(90, eng::kForward)},
               3);
  }
  b.ColorNoise(0.05f, 43);
  return b.Build();
}

// Applies the dusk light once the renderer is there: a windowed run builds
// its first scene before the window (and so the renderer) exists.
class DuskLight : public eng::Component<DuskLight> {
 public:
  void OnFrame() override {
    if (GetWorld().GetModule<eng::Renderer>()) {
      ApplyDuskLight(GetWorld());
      SetEnabled(false);
    } else if (++frames_ > 120) {
      SetEnabled(false);  // headless: nothing to light
    }
  }

 private:
  int frames_ = 0;
};

void Decor(eng::World& world, const std::string& name, Vec3 centre, MeshPtr mesh) {
  if (world.FindByName(name)) return;
  Object* o = world.CreateObject(name);
  o->SetPosition(centre);
  o->Add<eng::MeshRenderer>()->mesh = std::move(mesh);
}

void DressBox(eng::World& world, const char* name, bool& warned) {
  Object* o = world.FindByName(name);
  auto* box = o ? o->Get<eng::BoxCollider>() : nullptr;
  if (!box) {
    if (!warned) eng::Log::Warning(std::string("DressBattlefield: no box collider named ") + name + "; left bare");
    warned = true;
    return;
  }
  if (o->Get<eng::MeshRenderer>()) return;
  std::string n = name;
  Vec3 size = glm::max(box->size, Vec3(0.05f));
  MeshPtr mesh = n.rfind("Wall", 0) == 0 ? WallMesh(size, std::hash<std::string>{}(n) % 1000)
               : n.rfind("Crate", 0) == 0 ? CrateMesh(size)
                                           : SandbagMesh(size);
  // The mesh sits where the collider's box is.
  Object* shape = o;
  if (box->center != Vec3(0)) {
    shape = world.CreateObject(n + "Mesh");
    shape->SetParent(o, false);
    shape->SetLocalPosition(box->center);
  }
  shape->Add<eng::MeshRenderer>()->mesh = mesh;
}

}  // namespace

void ApplyDuskLight(eng::World& world) {
  auto* renderer = world.GetModule<eng::Renderer>();
  if (!renderer) return;
  eng::RenderSettings& s = renderer->Settings();
  // A low sun ahead and to the left: the glow sits in the view over the
  // spawn area, and everything walking in is rim-lit against it.
  const float azimuth = glm::radians(-38.0f), elevation = glm::radians(10.0f);
  Vec3 toSun(std::sin(azimuth) * std::cos(elevation), std::sin(elevation), std::cos(azimuth) * std::cos(elevation));
  s.lightDirection = -toSun;
  s.lightColor = Vec3(1.0f, 0.66f, 0.42f);
  s.ambientSky = Vec3(0.42f, 0.38f, 0.55f);
  s.ambientGround = Vec3(0.30f, 0.20f, 0.16f);
  s.rimColor = Vec3(1.0f, 0.5f, 0.28f);
  s.rimStrength = 0.45f;
  s.skyZenith = Vec3(0.10f, 0.08f, 0.26f);
  s.skyHorizon = Vec3(0.90f, 0.46f, 0.26f);
  s.skyGround = Vec3(0.32f, 0.18f, 0.15f);
  // The ground reaches 200 m out all round: from the eye nothing below the
  // horizon is sky. (The margin covers the menu's higher camera and the hills.)
  s.skyDepthDegrees = 5;
  s.sunColor = Vec3(1.0f, 0.78f, 0.46f);
  s.sunGlow = 0.55f;
  // Visibility exp(-(d x 0.0095)^2): about 0.7 at 60 units, 0.5 at 90, 0.1 at 160.
  s.fogDensity = 0.0095f;
  s.fogMatchesHorizon = true;
}

void DressBattlefield(eng::World& world) {
  static bool warnedGround = false, warnedBoxes = false;
  Object* ground = world.FindByName("Ground");
  eng::Terrain* terrain = ground ? ground->Get<eng::Terrain>() : nullptr;
  // Decor is laid out around the battlefield's centre: the ground's position.
  const Vec3 centre = ground ? ground->Position() : Vec3(0);
  std::vector<Track> tracks = ZombieTracks(world, centre);
  Height height = [](float, float) { return 0.0f; };
  if (terrain && terrain->Valid()) {
    if (!ground->Get<eng::MeshRenderer>())
      ground->Add<eng::MeshRenderer>()->mesh = WithSparser(GroundMesh(*terrain, centre, tracks), nullptr,
                                                           GroundMesh(*terrain, centre, tracks, 2));
    height = [terrain, centre](float x, float z) { return terrain->HeightAt(centre.x + x, centre.z + z) - centre.y; };
  } else if (!warnedGround) {
    eng::Log::Warning("DressBattlefield: no usable Terrain on an object named Ground; no ground mesh");
    warnedGround = true;
  }
  for (const char* name : {"WallLeft", "WallRight", "WallBack", "CrateA", "CrateB", "Barricade"})
    DressBox(world, name, warnedBoxes);
  // The scattered scenery also comes thinned, for lower graphics quality.
  Decor(world, "DecorGrass", centre,
        WithSparser(GrassMesh(height, tracks), GrassMesh(height, tracks, kReducedKeep), GrassMesh(height, tracks, kSparseKeep)));
  Decor(world, "DecorTrees", centre, WithSparser(TreesMesh(height), nullptr, TreesMesh(height, 1)));
  Decor(world, "DecorRubble", centre,
        WithSparser(RubbleMesh(height), RubbleMesh(height, kReducedKeep), RubbleMesh(height, kSparseKeep)));
  Decor(world, "DecorClutter", centre,
        WithSparser(ClutterMesh(height), ClutterMesh(height, kReducedKeep), ClutterMesh(height, kSparseKeep)));
  Decor(world, "DecorFar", centre, SkylineMesh(height));
  ApplyDuskLight(world);
  if (!world.GetModule<eng::Renderer>() && !world.FindByName("DecorLight")) world.CreateObject("DecorLight")->Add<DuskLight>();
}

}  // namespace content
