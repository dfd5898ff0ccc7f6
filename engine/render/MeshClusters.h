#pragma once
// Spatial clusters of a large mesh's triangles (internal to the renderer,
// free of GL so it can be tested alone). The renderer keeps a large mesh's
// indices cluster by cluster and draws only the clusters a camera sees: the
// ground behind the player, or the stones off to the side, cost nothing.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace eng {

/// Meshes with at least this many triangles are clustered.
inline constexpr size_t kClusterMinTriangles = 1500;
/// The most triangles one cluster holds.
inline constexpr size_t kClusterTriangles = 400;

/// One run of whole triangles in the reordered index list, with the box
/// (mesh space) around its vertices. A box, not a sphere: a ground's
/// clusters are flat.
struct MeshCluster {
  uint32_t firstIndex = 0, indexCount = 0;
  Vec3 centre{0}, halfExtent{0};
};

/// The mesh's whole triangles' indices, reordered cluster by cluster when the
/// mesh has kClusterMinTriangles or more (`clusters` then describes them);
/// otherwise in their own order with `clusters` empty. Each split halves the
/// triangles at the median along the wider horizontal axis of their centres,
/// so dense parts get small clusters and neighbours stay adjacent in the list
/// (clusters in view then often draw as one run). The mesh must be valid.
std::vector<uint32_t> ClusterTriangles(const Mesh& mesh, std::vector<MeshCluster>& clusters);

}  // namespace eng
