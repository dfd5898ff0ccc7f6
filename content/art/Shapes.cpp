/*
 * Turns cross-section rings into closed meshes and integer keys into repeatable noise. Mix64
 * scrambles every key: Hash01 scales its result to a float, which gives Tube its jagged edges and,
 * through Lattice, feeds ValueNoise and then Fbm. Tube and Bend both end in RecomputeNormals,
 * which reads the finished positions and indices. The `first` arguments limit changes to vertices
 * from that index on, so shapes appended earlier keep their data.
 */
#include "content/art/Shapes.h"

#include <algorithm>
#include <cmath>

namespace content::art {

namespace {

constexpr float kPi = 3.14159265358979f;

uint64_t Mix64(uint64_t x) {  // splitmix64 finaliser
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The factor on x keeps (x, y) and (y, x) apart; the unsigned casts make negative cells wrap
// predictably.
float Lattice(int64_t x, int64_t y, uint64_t seed) {
  return Hash01(Mix64(seed) ^ Mix64(static_cast<uint64_t>(x) * 0x632BE59BD9B4E019ull + static_cast<uint64_t>(y)));
}

float Smooth(float t) { return t * t * (3 - 2 * t); }

// A point on a ring: an ellipse pushed towards a rounded rectangle by `square`.
Vec2 RingPoint(const Ring& r, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  // A superellipse with exponent 2 (ellipse) up to about 5 (boxy).
  float e = 2.0f / (1.0f + 1.5f * std::clamp(r.square, 0.0f, 1.0f));
  // pow of a negative base with a fractional exponent is NaN, so the magnitude is raised and the
  // sign put back.
  float sc = std::copysign(std::pow(std::fabs(c), e), c);
  float ss = std::copysign(std::pow(std::fabs(s), e), s);
  return Vec2(r.rx * sc, r.rz * ss);
}

}  // namespace

// Keeps 24 bits, which a float holds exactly, so the largest result is (2^24 - 1) / 2^24 and never
// rounds up to 1.
float Hash01(uint64_t key) { return static_cast<float>(Mix64(key) >> 40) / static_cast<float>(1ull << 24); }

float ValueNoise(float x, float y, uint64_t seed) {
  // floor, not truncation: x = -0.25 falls in cell -1 with fraction 0.75, so the noise continues
  // smoothly across zero.
  float fx = std::floor(x), fy = std::floor(y);
  int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
  float tx = Smooth(x - fx), ty = Smooth(y - fy);
  float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
  float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Fbm(float x, float y, float scale, int octaves, uint64_t seed) {
  float sum = 0, weight = 0, amp = 1;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * ValueNoise(x * scale, y * scale, seed + static_cast<uint64_t>(i) * 101);
    weight += amp;
    amp *= 0.5f;
    scale *= 2.03f;
  }
  // Three octaves weigh 1 + 0.5 + 0.25 = 1.75; dividing by that keeps the range. With no octaves
  // the result is the midpoint.
  return weight > 0 ? sum / weight : 0.5f;
}

void Tube(eng::MeshBuilder& b, const std::vector<Ring>& rings, int segments, const eng::ShapePose& pose,
          uint64_t seed) {
  if (rings.size() < 2) return;
  segments = std::clamp(segments, 3, 64);
  eng::Mesh& m = b.Current();
  const uint32_t base = static_cast<uint32_t>(m.positions.size());
  const size_t firstVertex = m.positions.size();
  auto place = [&](Vec3 p) { return pose.position + pose.rotation * (pose.scale * p); };
  // Ring vertices (no duplicated seam, so the normals are smooth all round).
  for (size_t i = 0; i < rings.size(); ++i) {
    const Ring& r = rings[i];
    for (int j = 0; j < segments; ++j) {
      float angle = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
      Vec2 q = RingPoint(r, angle);
      // The offset lies within `jag` either way, along the tube's own y. As j stays below 64, the
      // stride of 131 gives each vertex of a tube its own key.
      float dy = r.jag > 0 ? r.jag * (Hash01(seed * 7919 + i * 131 + static_cast<uint64_t>(j)) * 2 - 1) : 0;
      m.positions.push_back(place(r.centre + Vec3(q.x, dy, q.y)));
      // A placeholder, which survives only where RecomputeNormals finds no usable direction.
      m.normals.push_back(Vec3(0, 1, 0));
      m.colors.push_back(r.color);
    }
  }
  const uint32_t bottom = static_cast<uint32_t>(m.positions.size());
  m.positions.push_back(place(rings.front().centre));
  m.normals.push_back(Vec3(0, -1, 0));
  m.colors.push_back(rings.front().color);
  const uint32_t top = bottom + 1;
  m.positions.push_back(place(rings.back().centre));
  m.normals.push_back(Vec3(0, 1, 0));
  m.colors.push_back(rings.back().color);

  const uint32_t n = static_cast<uint32_t>(segments);
  // Winding: seen from outside, (a, d, c) runs counter-clockwise when ring
  // angles grow from +x towards +z and rings go up; a mirroring pose flips it.
  const bool mirrored = pose.scale.x * pose.scale.y * pose.scale.z < 0;
  auto tri = [&](uint32_t a, uint32_t c1, uint32_t c2) {
    if (mirrored) std::swap(c1, c2);
    m.indices.insert(m.indices.end(), {a, c1, c2});
  };
  for (uint32_t i = 0; i + 1 < rings.size(); ++i)
    for (uint32_t j = 0; j < n; ++j) {
      // The modulo closes the ring: with n = 6, i = 1, j = 5, a is base + 11 and bb wraps to base
      // + 6.
      uint32_t a = base + i * n + j, bb = base + i * n + (j + 1) % n;
      uint32_t c = bb + n, d = a + n;
      tri(a, d, c);
      tri(a, c, bb);
    }
  const uint32_t last = base + static_cast<uint32_t>(rings.size() - 1) * n;
  for (uint32_t j = 0; j < n; ++j) {
    // The two fans run in opposite orders so that the bottom faces down and the top up.
    tri(bottom, base + j, base + (j + 1) % n);
    tri(top, last + (j + 1) % n, last + j);
  }
  RecomputeNormals(m, firstVertex);
}

void RecomputeNormals(eng::Mesh& mesh, size_t first) {
  const size_t count = mesh.positions.size();
  if (first >= count) return;
  std::vector<Vec3> sum(count - first, Vec3(0));
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    uint32_t ia = mesh.indices[t], ib = mesh.indices[t + 1], ic = mesh.indices[t + 2];
    if (ia < first && ib < first && ic < first) continue;
    // Left unnormalised: its length is twice the triangle's area, which does the weighting.
    Vec3 n = glm::cross(mesh.positions[ib] - mesh.positions[ia], mesh.positions[ic] - mesh.positions[ia]);
    for (uint32_t i : {ia, ib, ic})
      if (i >= first) sum[i - first] += n;
  }
  for (size_t i = first; i < count; ++i) {
    Vec3 n = eng::SafeNormalize(sum[i - first]);
    if (n != Vec3(0)) mesh.normals[i] = n;
  }
}

void Bend(eng::MeshBuilder& b, size_t first, const std::function<Vec3(Vec3)>& move) {
  eng::Mesh& m = b.Current();
  for (size_t i = first; i < m.positions.size(); ++i) m.positions[i] = move(m.positions[i]);
  RecomputeNormals(m, first);
}

void Stain(eng::Mesh& mesh, size_t first, Vec3 centre, float radius, Vec4 color, float strength) {
  // Written as a negation so that a NaN radius is rejected too.
  if (!(radius > 0)) return;
  for (size_t i = first; i < mesh.positions.size() && i < mesh.colors.size(); ++i) {
    float d = glm::length(mesh.positions[i] - centre) / radius;
    if (d >= 1) continue;
    // Halfway out, Smooth(0.5) = 0.5, so strength 0.8 blends by 0.4. Only vertices are tinted: a
    // stain that falls between them leaves no mark.
    float w = strength * Smooth(1 - d);
    Vec4& c = mesh.colors[i];
    c = Vec4(glm::mix(Vec3(c), Vec3(color), w), c.a);
  }
}

}  // namespace content::art
