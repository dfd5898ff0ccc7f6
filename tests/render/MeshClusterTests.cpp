// Clusters of a large mesh's triangles: every triangle kept once, runs that
// tile the index list, boxes that hold their triangles, and the size bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshClusters.h"

using namespace eng;

namespace {

// Checks that regrouping a mesh's triangles into clusters loses nothing and yields runs that can
// be used on their own. Both index lists are cut into triples and sorted before comparison, so the
// order of triangles is ignored while repeats and the order of corners within a triangle still
// count. A small mesh must come back untouched; larger grids are walked cluster by cluster.
std::vector<std::array<uint32_t, 3>> Triangles(const std::vector<uint32_t>& indices) {
  std::vector<std::array<uint32_t, 3>> out;
  for (size_t t = 0; t + 2 < indices.size(); t += 3) out.push_back({indices[t], indices[t + 1], indices[t + 2]});
  std::sort(out.begin(), out.end());
  return out;
}

TEST(MeshClusters, SmallMeshesKeepTheirOrderAndGetNone) {
  auto box = MakeBox(Vec3(1));
  // Starts with three entries, so an empty result proves that the call clears what it was given.
  std::vector<MeshCluster> clusters(3);
  EXPECT_EQ(ClusterTriangles(*box, clusters), box->indices);
  EXPECT_TRUE(clusters.empty());
}

TEST(MeshClusters, LargeMeshesAreSplitIntoBoundedBoxedRuns) {
  struct Case {
    const char* name;
    std::function<void(MeshBuilder&)> build;
  };
  const Case cases[] = {
      {"even grid", [](MeshBuilder& b) { b.PlaneGrid({100, 100}, 60, 60, Vec4(1)); }},
      // A dense patch beside a sparse field, as the ground near the player is.
      {"dense and sparse", [](MeshBuilder& b) {
         b.PlaneGrid({10, 10}, 40, 40, Vec4(1));
         // Cells 10 wide against 0.25 in the patch. The move to x = 120 starts this grid at 20,
         // clear of the patch's edge at 5.
         b.PlaneGrid({200, 200}, 20, 20, Vec4(1), {.position = {120, 0, 0}});
       }},
  };
  for (const Case& c : cases) {
    MeshBuilder b(c.name);
    c.build(b);
    auto mesh = b.Build();
    std::vector<MeshCluster> clusters;
    std::vector<uint32_t> indices = ClusterTriangles(*mesh, clusters);
    EXPECT_EQ(Triangles(indices), Triangles(mesh->indices)) << c.name << ": every triangle once, wound as it was";
    ASSERT_GT(clusters.size(), mesh->TriangleCount() / kClusterTriangles) << c.name;
    uint32_t next = 0;
    for (const MeshCluster& cl : clusters) {
      // Each run must start where the last ended, which rules out gaps and overlaps; the check
      // after the loop covers the tail.
      EXPECT_EQ(cl.firstIndex, next) << c.name << ": clusters tile the list";
      EXPECT_EQ(cl.indexCount % 3, 0u);
      EXPECT_LE(cl.indexCount / 3, kClusterTriangles) << c.name;
      for (uint32_t i = cl.firstIndex; i < cl.firstIndex + cl.indexCount; ++i) {
        // Distance from the box centre on each axis; the small slack below absorbs rounding.
        Vec3 off = glm::abs(mesh->positions[indices[i]] - cl.centre);
        EXPECT_TRUE(glm::all(glm::lessThanEqual(off, cl.halfExtent + Vec3(1e-4f)))) << c.name << ": box holds its triangles";
      }
      next = cl.firstIndex + cl.indexCount;
    }
    EXPECT_EQ(next, indices.size());
  }
}

}  // namespace
