/*
 * Numbers meshes from a process-wide counter, and checks and measures their arrays.
 */
#include "engine/render/Mesh.h"

#include <atomic>

namespace eng {

MeshId::MeshId() {
  static std::atomic<uint64_t> next{1};
  // Relaxed order is enough, because only the number's uniqueness matters, not its order against
  // other memory.
  value_ = next.fetch_add(1, std::memory_order_relaxed);
}

bool Mesh::IsValid() const {
  size_t n = positions.size();
  if (normals.size() != n || colors.size() != n || indices.size() % 3 != 0) return false;
  for (uint32_t i : indices)
    if (i >= n) return false;
  return true;
}

void Mesh::Bounds(Vec3& min, Vec3& max) const {
  // Tested first because positions[0] seeds both corners.
  if (positions.empty()) {
    min = max = Vec3(0);
    return;
  }
  min = max = positions[0];
  for (const Vec3& p : positions) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
}

}  // namespace eng
