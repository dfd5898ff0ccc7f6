/*
 * Keeps a height grid and reads the surface between its samples. HeightAt turns a world point into
 * a cell and a position inside it, fetches the four corners through Sample and interpolates over
 * one of the cell's two triangles.
 */
#include "engine/physics/Terrain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"

namespace eng {

void Terrain::SetFlat(int sx, int sz, float cell, float height) {
  samplesX = std::max(sx, 2);
  samplesZ = std::max(sz, 2);
  cellSize = cell;
  // Widened before multiplying, so a large grid does not overflow int.
  heights.assign(static_cast<size_t>(samplesX) * samplesZ, height);
}

bool Terrain::Valid() const {
  return samplesX >= 2 && samplesZ >= 2 && std::isfinite(cellSize) && cellSize > 0 &&
         heights.size() == static_cast<size_t>(samplesX) * samplesZ;
}

float Terrain::Sample(int ix, int iz) const {
  if (!Valid()) return 0;
  ix = std::clamp(ix, 0, samplesX - 1);
  iz = std::clamp(iz, 0, samplesZ - 1);
  const float h = heights[static_cast<size_t>(iz) * samplesX + ix];
  return std::isfinite(h) ? h : 0;
}

float Terrain::HeightAt(float x, float z) const {
  const Vec3 base = Owner().Position() + (IsFinite(origin) ? origin : Vec3(0));
  if (!Valid() || !std::isfinite(x) || !std::isfinite(z)) return base.y;
  const float fx = std::clamp((x - base.x) / cellSize, 0.0f, float(samplesX - 1));
  const float fz = std::clamp((z - base.z) / cellSize, 0.0f, float(samplesZ - 1));
  // Stops at the last cell so ix + 1 exists: with 5 samples, fx = 4 gives ix = 3 and u = 1.
  const int ix = std::min(static_cast<int>(fx), samplesX - 2);
  const int iz = std::min(static_cast<int>(fz), samplesZ - 2);
  const float u = fx - ix, v = fz - iz;
  const float h00 = Sample(ix, iz), h10 = Sample(ix + 1, iz), h01 = Sample(ix, iz + 1), h11 = Sample(ix + 1, iz + 1);
  // The same two triangles per cell as the collider: split from (x0, z1) to (x1, z0).
  const float h = u + v <= 1 ? h00 + (h10 - h00) * u + (h01 - h00) * v
                             : h11 + (h01 - h11) * (1 - u) + (h10 - h11) * (1 - v);
  // With h00 = 0, h10 = 2, h01 = 4, u = 0.25 and v = 0.5, h is 0.5 + 2 = 2.5.
  return base.y + h;
}

}  // namespace eng
