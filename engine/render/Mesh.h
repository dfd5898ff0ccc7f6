#pragma once
// A triangle mesh on the CPU side: per-vertex positions, normals and
// colours, and triangle indices. Meshes are built once (see MeshBuilder.h)
// and then shared read-only, as std::shared_ptr<const Mesh>, by every
// renderer that draws them, including the copies of a spawned template.
// The renderer keeps the GPU copy, keyed by the mesh's id.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

/// A process-unique mesh identity. Copies get a fresh id, so a copied and
/// edited mesh is never mistaken for the original's GPU copy.
class MeshId {
 public:
  /// A fresh id, never 0 and never reused in this process.
  MeshId();
  /// Copying makes a fresh id; assigning keeps this one.
  MeshId(const MeshId&) : MeshId() {}
  MeshId& operator=(const MeshId&) { return *this; }
  uint64_t Value() const { return value_; }  ///< the id's number

 private:
  uint64_t value_;
};

struct Mesh {
  /// For log lines.
  std::string name;
  /// Model units (metres), in the object's own axes (x right, y up, z forward).
  std::vector<Vec3> positions;
  /// Unit normals, one per position.
  std::vector<Vec3> normals;
  /// Linear RGBA in [0, 1], one per position; multiplied by MeshRenderer::color.
  std::vector<Vec4> colors;
  /// Three per triangle. Seen from the side the face normal points to,
  /// cross(b - a, c - a) points along the normal.
  std::vector<uint32_t> indices;
  /// Identity of this mesh for the renderer's GPU cache.
  MeshId id;
  /// Optional cheaper stand-in (level of detail): the renderer draws it instead
  /// of this mesh for instances farther than `lodDistance` metres from a
  /// camera with a 60-degree vertical field of view (the distance scales with
  /// the field of view, so a zoomed view keeps the detailed mesh longer).
  /// Null, or a distance that is not positive and finite, means always this mesh.
  std::shared_ptr<const Mesh> lod;
  float lodDistance = 0;  ///< metres at a 60-degree field of view; see lod
  /// Optional thinner version of scattered scenery (fewer grass tufts,
  /// stones, rubble) that the renderer draws instead when its scenery detail
  /// is lowered: each step of detail down follows one link. An empty mesh
  /// draws nothing. Only for what plays no part in the game: it changes
  /// what is seen, never a collider.
  std::shared_ptr<const Mesh> sparser;
  /// Drawn from both sides (thin things like grass blades), each side lit
  /// alike by the normals given; otherwise faces seen from behind are skipped.
  bool twoSided = false;

  size_t VertexCount() const { return positions.size(); }   ///< number of positions
  size_t TriangleCount() const { return indices.size() / 3; }  ///< whole triangles in indices
  /// True when the arrays agree in length and every index names a vertex.
  /// The renderer skips (and logs) meshes that are not.
  bool IsValid() const;
  /// Axis-aligned bounds of the positions; both zero for an empty mesh.
  void Bounds(Vec3& min, Vec3& max) const;
};

}  // namespace eng
