#pragma once
// Shape helpers for the procedural art, on top of eng::MeshBuilder: lofted
// tubes through elliptical rings (limbs, torsos, heads, barrels), smooth
// value noise for colour variation, stains, and normal recomputation after
// a shape has been bent by hand. Everything is deterministic: the same
// arguments give the same mesh. Content build time, main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/MeshBuilder.h"

namespace content::art {

using eng::Vec2;
using eng::Vec3;
using eng::Vec4;

/// A built mesh, shared read-only by every renderer that draws it.
using MeshPtr = std::shared_ptr<const eng::Mesh>;

/// Tubes run along y; this turns one so it runs along +z.
inline const eng::Quat kAlongZ = eng::AngleAxis(90, eng::kRight);

/// One cross-section of a tube: an ellipse in the plane y = centre.y,
/// `rx` metres across x and `rz` across z (half widths), in `color`.
/// `square` (0..1) flattens the ellipse towards a rounded rectangle;
/// `jag` (metres) shifts each ring vertex up or down at random, for torn hems.
struct Ring {
  Vec3 centre{0};
  float rx = 0.1f;
  float rz = 0.1f;
  Vec4 color{1};
  float square = 0;
  float jag = 0;
};

/// Appends a closed tube through `rings` (bottom to top; at least 2) with
/// `segments` vertices per ring (clamped to [3, 64]) and smooth normals;
/// the ends are closed by fans to the end rings' centres. The rings are built
/// in the tube's own axes and then placed by `pose`. Bad sizes log nothing
/// and skip the shape (tubes come from code, not input).
void Tube(eng::MeshBuilder& b, const std::vector<Ring>& rings, int segments, const eng::ShapePose& pose = {},
          uint64_t seed = 1);

/// Moves vertices [first, end) of the builder's mesh through `move` (given the
/// vertex position, returns the new one) and recomputes their normals from
/// the triangles that use them, so bent shapes stay lit correctly.
void Bend(eng::MeshBuilder& b, size_t first, const std::function<Vec3(Vec3)>& move);

/// Recomputes normals of vertices [first, end) as the area-weighted sum of
/// the normals of triangles that use them (vertices shared by faces get
/// smooth normals, unshared ones stay flat).
void RecomputeNormals(eng::Mesh& mesh, size_t first);

/// Blends vertex colours [first, end) towards `color` by up to `strength`
/// (0..1) within `radius` metres of `centre` (smooth fall-off).
void Stain(eng::Mesh& mesh, size_t first, Vec3 centre, float radius, Vec4 color, float strength);

/// Smooth value noise in [0, 1] at (x, y), one unit per lattice cell.
float ValueNoise(float x, float y, uint64_t seed);
/// A few octaves of ValueNoise, in [0, 1]; `scale` lattice cells per unit.
float Fbm(float x, float y, float scale, int octaves, uint64_t seed);
/// A deterministic number in [0, 1) from an integer key.
float Hash01(uint64_t key);

/// Linear blend of colours, t clamped to [0, 1].
inline Vec4 Mix(Vec4 a, Vec4 b, float t) { return Vec4(eng::Lerp(Vec3(a), Vec3(b), t), eng::Lerp(a.a, b.a, t)); }
/// An opaque colour from RGB in [0, 1].
inline Vec4 Rgb(float r, float g, float b) { return Vec4(r, g, b, 1); }
/// `c` with its RGB multiplied by `f` (alpha kept).
inline Vec4 Shade(Vec4 c, float f) { return Vec4(Vec3(c) * f, c.a); }

}  // namespace content::art
