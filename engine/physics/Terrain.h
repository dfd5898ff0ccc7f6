#pragma once
// Terrain: marks an object as ground and holds its height grid. Samples lie
// on a square grid along world x and z starting at the object's position
// plus `origin`; heights are added to that point's y. A HeightFieldCollider
// on the same object makes the grid solid; HeightAt reads the same surface
// (each grid cell is two triangles split along the diagonal from (x0, z1)
// to (x1, z0), as the collider builds it).
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace eng {

class Terrain : public Component<Terrain> {
 public:
  int samplesX = 0;      ///< samples along x (>= 2 for any cell)
  int samplesZ = 0;      ///< samples along z (>= 2 for any cell)
  float cellSize = 1;    ///< units between neighbouring samples, > 0
  Vec3 origin{0};        ///< offset from the object's position to sample (0, 0), world axes
  std::vector<float> heights;  ///< samplesX * samplesZ values, x fastest: heights[z * samplesX + x]

  /// Makes a flat grid of samplesX by samplesZ samples at `height`. Sizes below 2 become 2.
  void SetFlat(int samplesX, int samplesZ, float cellSize, float height);
  /// True when the grid has at least 2 x 2 samples, as many heights as samples and a cell size > 0.
  bool Valid() const;
  /// Units covered along x and z.
  float SizeX() const { return samplesX > 1 ? (samplesX - 1) * cellSize : 0; }
  float SizeZ() const { return samplesZ > 1 ? (samplesZ - 1) * cellSize : 0; }
  /// World height of the surface at world (x, z); points outside the grid
  /// take the nearest edge. An invalid grid gives the grid origin's height.
  float HeightAt(float x, float z) const;
  /// The sample at grid (ix, iz), clamped to the grid; non-finite samples and an invalid grid read as 0.
  float Sample(int ix, int iz) const;
};

}  // namespace eng
