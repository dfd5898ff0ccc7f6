/*
 * Builds meshes by appending simple shapes one after another. Each shape method checks its input,
 * generates a Shape in its own axes and hands it to AppendShape, which applies pose and colour and
 * adds the result to mesh_. A refused shape is logged and leaves mesh_ unchanged, so a chain of
 * calls carries on. Build hands the finished mesh over and leaves the builder empty for the next
 * one.
 */
#include "engine/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace eng {
namespace {

constexpr float kPi = 3.14159265358979f;

// One shape in its own axes, before the pose and colour are applied.
struct Shape {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<uint32_t> indices;

  // Returns the new vertex's index, which the generators pass to Triangle and Quad.
  uint32_t Vertex(Vec3 p, Vec3 n) {
    positions.push_back(p);
    normals.push_back(n);
    return static_cast<uint32_t>(positions.size() - 1);
  }
  // Orients each triangle by its vertex normals so no generator has to get
  // the winding right by hand; slivers (poles, zero-length capsule bodies) are dropped.
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    Vec3 cr = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    // The cross product is twice the triangle's area long, so this drops areas under about 5e-8.
    // It is measured before the pose's scale is applied.
    if (glm::dot(cr, cr) < 1e-14f) return;
    // A cross product pointing against the summed normals means the winding is backwards, and
    // swapping two corners reverses it.
    if (glm::dot(cr, normals[a] + normals[b] + normals[c]) < 0) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
  }
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {  // a-b-c-d around the edge
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
};

bool Finite(float v) { return std::isfinite(v); }
bool PositiveSize(float v) { return Finite(v) && v > 0; }
int ClampSegments(int s) { return std::clamp(s, 3, 256); }
int ClampCells(int c) { return std::clamp(c, 1, 1024); }

Vec4 SafeColor(Vec4 c) {
  // A component of 1.7 becomes 1, and so does a non-finite one.
  for (int i = 0; i < 4; ++i) c[i] = std::isfinite(c[i]) ? std::clamp(c[i], 0.0f, 1.0f) : 1.0f;
  return c;
}

bool PoseOk(const ShapePose& p) {
  // A zero scale is refused because AppendShape divides the normals by it.
  return IsFinite(p.position) && IsFinite(p.rotation) && IsFinite(p.scale) && p.scale.x != 0 && p.scale.y != 0 &&
         p.scale.z != 0;
}

bool Reject(const char* shape, const std::string& mesh) {
  Log::Warning(std::string("MeshBuilder: ") + shape + " in mesh '" + mesh + "' has an unusable size or pose; skipped");
  // The value carries no meaning; it lets callers write the warning and the return of *this as one
  // comma expression.
  return true;
}

// Rings of a surface of revolution about y, joined top to bottom. Each row
// is (latitude in radians, y offset); positions are radius * direction + offset.
void Revolve(Shape& s, float radius, int segments, const std::vector<std::pair<float, float>>& rows) {
  uint32_t first = static_cast<uint32_t>(s.positions.size());
  for (auto [lat, yOffset] : rows)
    for (int j = 0; j <= segments; ++j) {
      // j runs up to and including segments, so the first column is repeated at the full turn and
      // each row holds segments + 1 vertices.
      float lon = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
      // At latitude plus or minus a quarter turn the whole row falls on one point; Triangle then
      // drops the empty half of each quad there.
      Vec3 d(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
      s.Vertex(d * radius + Vec3(0, yOffset, 0), d);
    }
  uint32_t stride = static_cast<uint32_t>(segments + 1);
  for (uint32_t i = 0; i + 1 < rows.size(); ++i)
    for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
      // With 3 segments the stride is 4, so i = 1, j = 2 gives the quad 6, 7, 11, 10 when first is
      // 0.
      uint32_t a = first + i * stride + j;
      s.Quad(a, a + 1, a + 1 + stride, a + stride);
    }
}

// A flat disc facing `normalY` (+1 or -1) at height y.
void Disc(Shape& s, float radius, float y, float normalY, int segments) {
  Vec3 n(0, normalY, 0);
  uint32_t centre = s.Vertex(Vec3(0, y, 0), n);
  for (int j = 0; j <= segments; ++j) {
    float lon = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
    s.Vertex(Vec3(std::cos(lon) * radius, y, std::sin(lon) * radius), n);
  }
  // The rim starts at centre + 1, and its last vertex repeats the first, so the fan closes without
  // wrapping the index.
  for (int j = 0; j < segments; ++j) s.Triangle(centre, centre + 1 + j, centre + 2 + j);
}

// A grid over the xz plane; `height` may be empty (flat).
Shape Grid(Vec2 size, int cellsX, int cellsZ, const HeightFunction* height) {
  Shape s;
  float dx = size.x / static_cast<float>(cellsX), dz = size.y / static_cast<float>(cellsZ);
  auto h = [&](float x, float z) {
    if (!height) return 0.0f;
    float v = (*height)(x, z);
    // One bad height becomes 0 here instead of spreading into positions and normals.
    return std::isfinite(v) ? v : 0.0f;
  };
  for (int iz = 0; iz <= cellsZ; ++iz)
    for (int ix = 0; ix <= cellsX; ++ix) {
      float x = -size.x * 0.5f + dx * static_cast<float>(ix);
      float z = -size.y * 0.5f + dz * static_cast<float>(iz);
      Vec3 n(0, 1, 0);
      if (height) {
        // The slope is taken over one cell centred on the vertex, so at the border the function is
        // asked half a cell outside the grid: size 10 in 5 cells samples x = -6 for the edge at
        // -5.
        float hx = (h(x + dx * 0.5f, z) - h(x - dx * 0.5f, z)) / dx;
        float hz = (h(x, z + dz * 0.5f) - h(x, z - dz * 0.5f)) / dz;
        // A surface rising 1 per unit along x gets the normal (-0.71, 0.71, 0).
        n = SafeNormalize(Vec3(-hx, 1, -hz));
        if (n == Vec3(0)) n = Vec3(0, 1, 0);
      }
      s.Vertex(Vec3(x, h(x, z), z), n);
    }
  uint32_t stride = static_cast<uint32_t>(cellsX + 1);
  for (uint32_t iz = 0; iz < static_cast<uint32_t>(cellsZ); ++iz)
    for (uint32_t ix = 0; ix < static_cast<uint32_t>(cellsX); ++ix) {
      uint32_t a = iz * stride + ix;
      s.Quad(a, a + 1, a + 1 + stride, a + stride);
    }
  return s;
}

// Each step can be reversed, so different inputs never give the same output.
uint64_t Mix(uint64_t x) {  // splitmix64 finaliser
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

namespace {
void AppendShape(Mesh& mesh, const Shape& s, Vec4 color, const ShapePose& pose) {
  // Taken before any vertex is added: the shape's indices count from 0 and are shifted by this
  // below.
  uint32_t base = static_cast<uint32_t>(mesh.positions.size());
  color = SafeColor(color);
  // A rotation that is not of unit length would otherwise scale the shape as well.
  Quat rot = glm::normalize(pose.rotation);
  for (size_t i = 0; i < s.positions.size(); ++i) {
    mesh.positions.push_back(pose.position + rot * (pose.scale * s.positions[i]));
    // Normals are divided by the scale so they stay perpendicular to a stretched surface: with
    // scale (2, 1, 1), the normal (1, 1, 0) turns towards (0.5, 1, 0).
    Vec3 n = SafeNormalize(rot * (s.normals[i] / pose.scale));
    mesh.normals.push_back(n == Vec3(0) ? Vec3(0, 1, 0) : n);
    mesh.colors.push_back(color);
  }
  // A mirroring scale turns the winding inside out; swap to keep it facing the normals.
  bool mirrored = pose.scale.x * pose.scale.y * pose.scale.z < 0;
  for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
    uint32_t a = s.indices[t], b = s.indices[t + 1], c = s.indices[t + 2];
    if (mirrored) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {base + a, base + b, base + c});
  }
}
}  // namespace

MeshBuilder::MeshBuilder(std::string name) { mesh_.name = std::move(name); }

MeshBuilder& MeshBuilder::Box(Vec3 size, Vec4 color, const ShapePose& pose, uint8_t faces) {
  if (!PositiveSize(size.x) || !PositiveSize(size.y) || !PositiveSize(size.z) || !PoseOk(pose))
    return Reject("box", mesh_.name), *this;
  Shape s;
  Vec3 half = size * 0.5f;
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (float sign : {1.0f, -1.0f}) {
      // The bit is twice the axis, plus one for the negative side: -y is bit 3, so its mask is 8.
      if (!(faces & (1u << (a * 2 + (sign < 0 ? 1 : 0))))) continue;  // bits in BoxFaces order
      // n, u and v are perpendicular unit axes, so each corner sum below has components of plus or
      // minus 1, and half scales it to the box. Faces share no vertices, which keeps the edges
      // hard.
      Vec3 n = axes[a] * sign, u = axes[(a + 1) % 3], v = glm::cross(n, u);
      uint32_t i0 = s.Vertex((n - u - v) * half, n);
      s.Vertex((n + u - v) * half, n);
      s.Vertex((n + u + v) * half, n);
      s.Vertex((n - u + v) * half, n);
      s.Quad(i0, i0 + 1, i0 + 2, i0 + 3);
    }
  AppendShape(mesh_, s, color, pose);
  return *this;
}

MeshBuilder& MeshBuilder::Sphere(float radius, Vec4 color, const ShapePose& pose, int segments, int rings) {
  if (!PositiveSize(radius) || !PoseOk(pose)) return Reject("sphere", mesh_.name), *this;
  segments = ClampSegments(segments);
  // At least 2 rings, so that there is a row between the two poles.
  rings = std::clamp(rings, 2, 256);
  std::vector<std::pair<float, float>> rows;
  // Latitudes run from the top pole down: 4 rings give 90, 45, 0, -45 and -90 degrees.
  for (int i = 0; i <= rings; ++i) rows.push_back({kPi * 0.5f - kPi * static_cast<float>(i) / static_cast<float>(rings), 0});
  Shape s;
  Revolve(s, radius, segments, rows);
  AppendShape(mesh_, s, color, pose);
  return *this;
}

MeshBuilder& MeshBuilder::Capsule(float radius, float height, Vec4 color, const ShapePose& pose, int segments,
                                  int capRings) {
  if (!PositiveSize(radius) || !Finite(height) || !PoseOk(pose)) return Reject("capsule", mesh_.name), *this;
  segments = ClampSegments(segments);
  capRings = std::clamp(capRings, 1, 128);
  // The height includes both caps: height 2 with radius 0.5 leaves 0.5 here, and a height below
  // the diameter gives a plain sphere.
  float body = std::max(height * 0.5f - radius, 0.0f);  // half the straight part
  std::vector<std::pair<float, float>> rows;
  for (int i = 0; i <= capRings; ++i)
    rows.push_back({kPi * 0.5f * (1 - static_cast<float>(i) / static_cast<float>(capRings)), body});
  // The equator is repeated at -body, and the quads between the two equator rows form the straight
  // side.
  for (int i = 0; i <= capRings; ++i)
    rows.push_back({-kPi * 0.5f * static_cast<float>(i) / static_cast<float>(capRings), -body});
  Shape s;
  Revolve(s, radius, segments, rows);
  AppendShape(mesh_, s, color, pose);
  return *this;
}

MeshBuilder& MeshBuilder::Cylinder(float radius, float height, Vec4 color, const ShapePose& pose, int segments) {
  if (!PositiveSize(radius) || !PositiveSize(height) || !PoseOk(pose)) return Reject("cylinder", mesh_.name), *this;
  segments = ClampSegments(segments);
  Shape s;
  // Both rows have latitude 0, so the side's normals are horizontal; the discs bring their own
  // vertices, which keeps the rim sharp.
  Revolve(s, radius, segments, {{0.0f, height * 0.5f}, {0.0f, -height * 0.5f}});
  Disc(s, radius, height * 0.5f, 1, segments);
  Disc(s, radius, -height * 0.5f, -1, segments);
  AppendShape(mesh_, s, color, pose);
  return *this;
}

MeshBuilder& MeshBuilder::Cone(float radius, float height, Vec4 color, const ShapePose& pose, int segments) {
  if (!PositiveSize(radius) || !PositiveSize(height) || !PoseOk(pose)) return Reject("cone", mesh_.name), *this;
  segments = ClampSegments(segments);
  Shape s;
  // The side's normal leans up by the slope: horizontal part height, vertical part radius.
  auto sideNormal = [&](float lon) {
    // Height 4 and radius 3 give (0.8, 0.6, 0) at lon 0, perpendicular to the side's slope.
    return glm::normalize(Vec3(std::cos(lon) * height, radius, std::sin(lon) * height));
  };
  for (int j = 0; j < segments; ++j) {
    float lon0 = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
    float lon1 = 2 * kPi * static_cast<float>(j + 1) / static_cast<float>(segments);
    uint32_t a = s.Vertex(Vec3(std::cos(lon0) * radius, -height * 0.5f, std::sin(lon0) * radius), sideNormal(lon0));
    uint32_t b = s.Vertex(Vec3(std::cos(lon1) * radius, -height * 0.5f, std::sin(lon1) * radius), sideNormal(lon1));
    // Each side triangle has its own apex vertex, since one shared tip could hold only a single
    // normal.
    uint32_t apex = s.Vertex(Vec3(0, height * 0.5f, 0), sideNormal((lon0 + lon1) * 0.5f));
    s.Triangle(a, b, apex);
  }
  Disc(s, radius, -height * 0.5f, -1, segments);
  AppendShape(mesh_, s, color, pose);
  return *this;
}

MeshBuilder& MeshBuilder::PlaneGrid(Vec2 size, int cellsX, int cellsZ, Vec4 color, const ShapePose& pose) {
  if (!PositiveSize(size.x) || !PositiveSize(size.y) || !PoseOk(pose)) return Reject("plane grid", mesh_.name), *this;
  AppendShape(mesh_, Grid(size, ClampCells(cellsX), ClampCells(cellsZ), nullptr), color, pose);
  return *this;
}

MeshBuilder& MeshBuilder::HeightField(Vec2 size, int cellsX, int cellsZ, const HeightFunction& height, Vec4 color,
                                      const ShapePose& pose) {
  if (!PositiveSize(size.x) || !PositiveSize(size.y) || !PoseOk(pose)) return Reject("height field", mesh_.name), *this;
  // An empty function is passed as null, which Grid takes as flat, because calling it would throw.
  AppendShape(mesh_, Grid(size, ClampCells(cellsX), ClampCells(cellsZ), height ? &height : nullptr), color, pose);
  return *this;
}

MeshBuilder& MeshBuilder::Append(const Mesh& mesh, const ShapePose& pose, Vec4 tint) {
  if (!mesh.IsValid() || !PoseOk(pose)) return Reject("appended mesh", mesh_.name), *this;
  // The indices are copied without going through Triangle, so the source's winding is kept. Its
  // lod, lodDistance and twoSided settings do not come along.
  Shape s{mesh.positions, mesh.normals, mesh.indices};
  size_t first = mesh_.positions.size();
  // White is only a placeholder; the loop below overwrites it with each source colour times the
  // tint.
  AppendShape(mesh_, s, Vec4(1), pose);
  tint = SafeColor(tint);
  for (size_t i = 0; i < mesh.colors.size(); ++i) mesh_.colors[first + i] = SafeColor(mesh.colors[i] * tint);
  return *this;
}

MeshBuilder& MeshBuilder::ColorNoise(float amount, uint64_t seed) {
  // Changes only the vertices added so far, so shapes appended later keep their plain colour.
  AddColorNoise(mesh_, amount, seed);
  return *this;
}

std::shared_ptr<const Mesh> MeshBuilder::Build() {
  // MeshId has no move of its own, so moving the mesh makes a fresh id and each built mesh gets a
  // different one.
  auto out = std::make_shared<Mesh>(std::move(mesh_));
  // Empties the builder for reuse; the name is put back below so later warnings and builds still
  // carry it.
  mesh_ = Mesh{};
  mesh_.name = out->name;
  return out;
}

void AddColorNoise(Mesh& mesh, float amount, uint64_t seed, size_t firstVertex) {
  if (!std::isfinite(amount) || amount <= 0) return;
  amount = std::min(amount, 1.0f);
  size_t n = std::min(mesh.positions.size(), mesh.colors.size());
  for (size_t i = firstVertex; i < n; ++i) {
    // Quantised to half a centimetre so coincident vertices of adjacent faces agree.
    Vec3 q = glm::round(mesh.positions[i] * 200.0f);
    uint64_t h = Mix(seed);
    // Each axis is mixed into the previous result, so swapping two coordinates normally gives
    // another shade.
    for (int k = 0; k < 3; ++k) h = Mix(h ^ static_cast<uint64_t>(static_cast<int64_t>(q[k])));
    // Takes the top 24 bits, as many as a float holds exactly, so u cannot round up to 1.
    float u = static_cast<float>(h >> 40) / static_cast<float>(1ull << 24);  // [0, 1)
    // An amount of 0.2 with u = 0.75 gives a factor of 1.1.
    float f = 1 + amount * (u * 2 - 1);
    Vec4& c = mesh.colors[i];
    // One factor for all three channels changes the brightness and, short of clamping, not the
    // hue; alpha is kept.
    c = Vec4(glm::clamp(Vec3(c) * f, Vec3(0), Vec3(1)), c.a);
  }
}

std::shared_ptr<const Mesh> MakeBox(Vec3 size, Vec4 color) { return MeshBuilder("box").Box(size, color).Build(); }
std::shared_ptr<const Mesh> MakeSphere(float radius, Vec4 color) {
  return MeshBuilder("sphere").Sphere(radius, color).Build();
}

}  // namespace eng
