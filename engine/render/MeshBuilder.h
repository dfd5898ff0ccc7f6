#pragma once
// Builds meshes out of simple shapes. Each call appends one shape, in one
// colour, at a local pose, so a figure made of many parts becomes one mesh
// (one draw per instance group). Shapes are centred on their pose and, where
// they have an axis, run along local y. Faces get flat normals where the
// shape has edges (box, caps) and smooth normals on curved surfaces.
//
//   auto tree = MeshBuilder("tree")
//                   .Cylinder(0.15f, 2, bark, {.position = {0, 1, 0}})
//                   .Cone(1.2f, 3, leaves, {.position = {0, 3.5f, 0}})
//                   .ColorNoise(0.1f, 7)
//                   .Build();
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/render/Mesh.h"

namespace eng {

/// Where a shape goes inside the mesh: scaled, then rotated, then moved.
struct ShapePose {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1};
};

/// Faces of a box, for leaving out the ones nothing will see (a face
/// resting on the ground, faces between stacked blocks).
enum BoxFaces : uint8_t {
  kBoxRight = 1,    ///< +x
  kBoxLeft = 2,     ///< -x
  kBoxTop = 4,      ///< +y
  kBoxBottom = 8,   ///< -y
  kBoxFront = 16,   ///< +z
  kBoxBack = 32,    ///< -z
  kBoxAllFaces = 63,
};

/// Height in metres of a height field at local (x, z) metres.
using HeightFunction = std::function<float(float x, float z)>;

class MeshBuilder {
 public:
  explicit MeshBuilder(std::string name = "mesh");

  // Shapes. Sizes are metres; a size that is negative, zero or not finite
  // (or a pose that is not finite) logs a warning and appends nothing.
  // Segment and cell counts are clamped to [3, 256] and [1, 1024].

  /// A box of `size` (full extents along x, y, z) with the faces in `faces`
  /// (BoxFaces bits; none appends nothing).
  MeshBuilder& Box(Vec3 size, Vec4 color, const ShapePose& pose = {}, uint8_t faces = kBoxAllFaces);
  /// A UV sphere; `segments` around y, `rings` from pole to pole (at least 2).
  MeshBuilder& Sphere(float radius, Vec4 color, const ShapePose& pose = {}, int segments = 16, int rings = 10);
  /// A capsule along y of total `height` (raised to 2 x radius if shorter).
  MeshBuilder& Capsule(float radius, float height, Vec4 color, const ShapePose& pose = {}, int segments = 12,
                       int capRings = 4);
  /// A closed cylinder along y.
  MeshBuilder& Cylinder(float radius, float height, Vec4 color, const ShapePose& pose = {}, int segments = 16);
  /// A cone along y: base circle at -height/2, apex at +height/2, base closed.
  MeshBuilder& Cone(float radius, float height, Vec4 color, const ShapePose& pose = {}, int segments = 16);
  /// A flat grid in the xz plane facing +y, `size` metres, cellsX x cellsZ quads.
  MeshBuilder& PlaneGrid(Vec2 size, int cellsX, int cellsZ, Vec4 color, const ShapePose& pose = {});
  /// A grid like PlaneGrid whose vertices rise to height(x, z) (local metres);
  /// normals follow the surface. Non-finite heights count as 0.
  MeshBuilder& HeightField(Vec2 size, int cellsX, int cellsZ, const HeightFunction& height, Vec4 color,
                           const ShapePose& pose = {});
  /// Another mesh at a pose, its colours multiplied by `tint`.
  MeshBuilder& Append(const Mesh& mesh, const ShapePose& pose = {}, Vec4 tint = Vec4(1));

  /// Varies the brightness of the vertices appended so far by up to
  /// +-amount (0..1), deterministically from `seed` and each vertex position
  /// (vertices at the same place get the same shade, so no seams show).
  MeshBuilder& ColorNoise(float amount, uint64_t seed);

  /// The mesh so far (for inspection or edits before Build).
  Mesh& Current() { return mesh_; }
  /// Hands the mesh out for sharing; the builder starts again empty.
  std::shared_ptr<const Mesh> Build();

 private:
  Mesh mesh_;
};

/// Varies the brightness of vertices [firstVertex, end) of `mesh` as
/// MeshBuilder::ColorNoise does. Alpha is kept; colours stay in [0, 1].
void AddColorNoise(Mesh& mesh, float amount, uint64_t seed, size_t firstVertex = 0);

/// One-shape shortcuts for the common cases.
std::shared_ptr<const Mesh> MakeBox(Vec3 size, Vec4 color = Vec4(1));
std::shared_ptr<const Mesh> MakeSphere(float radius, Vec4 color = Vec4(1));

}  // namespace eng
