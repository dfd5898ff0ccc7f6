/*
 * Cuts a large mesh's triangles into spatial runs by recursive median splits. It works on a list
 * of triangle numbers, so the mesh itself stays unchanged. A split partitions its range of the
 * list in place and recurses; a range that is small enough is emitted, which appends its vertex
 * indices to the result and records one cluster. The clusters therefore join end to end in the
 * result without gaps.
 */
#include "engine/render/MeshClusters.h"

#include <algorithm>
#include <limits>

namespace eng {

std::vector<uint32_t> ClusterTriangles(const Mesh& mesh, std::vector<MeshCluster>& clusters) {
  clusters.clear();
  const size_t triangles = mesh.indices.size() / 3;
  if (triangles < kClusterMinTriangles) return {mesh.indices.begin(), mesh.indices.begin() + static_cast<ptrdiff_t>(triangles * 3)};
  std::vector<Vec3> centres(triangles);
  for (size_t t = 0; t < triangles; ++t)
    centres[t] = (mesh.positions[mesh.indices[t * 3]] + mesh.positions[mesh.indices[t * 3 + 1]] +
                  mesh.positions[mesh.indices[t * 3 + 2]]) / 3.0f;
  std::vector<uint32_t> order(triangles);
  for (size_t t = 0; t < triangles; ++t) order[t] = static_cast<uint32_t>(t);
  std::vector<uint32_t> out;
  out.reserve(triangles * 3);
  using It = std::vector<uint32_t>::iterator;
  auto emit = [&](It begin, It end) {
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    const size_t first = out.size();
    for (It t = begin; t != end; ++t)
      for (size_t k = 0; k < 3; ++k) {
        const uint32_t v = mesh.indices[*t * 3 + k];
        out.push_back(v);
        lo = glm::min(lo, mesh.positions[v]);
        hi = glm::max(hi, mesh.positions[v]);
      }
    clusters.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(out.size() - first), (lo + hi) * 0.5f,
                        (hi - lo) * 0.5f});
  };
  auto split = [&](auto& self, It begin, It end) -> void {
    if (static_cast<size_t>(end - begin) <= kClusterTriangles) return emit(begin, end);
    Vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (It t = begin; t != end; ++t) {
      lo = glm::min(lo, Vec2(centres[*t].x, centres[*t].z));
      hi = glm::max(hi, Vec2(centres[*t].x, centres[*t].z));
    }
    // These Vec2s hold x and z, so their y extent selects component 2 of a centre; a tie picks x.
    const int axis = hi.x - lo.x >= hi.y - lo.y ? 0 : 2;
    It mid = begin + (end - begin) / 2;
    // Halving by count ends the recursion even when centres coincide: 1500 triangles become 750,
    // then four clusters of 375.
    std::nth_element(begin, mid, end, [&](uint32_t a, uint32_t b) { return centres[a][axis] < centres[b][axis]; });
    self(self, begin, mid);
    self(self, mid, end);
  };
  split(split, order.begin(), order.end());
  return out;
}

}  // namespace eng
