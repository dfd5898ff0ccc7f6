#pragma once
// The sky's geometry (internal to the renderer, free of GL): a dome of unit
// directions in rings of elevation, which the sky program colours per
// vertex. The rings crowd the horizon, where the gradient bends sharply.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

struct SkyDome {
  /// One band between two rings: its lower ring's elevation (degrees) and
  /// where its triangles start in `indices`. Bands run from the nadir up, so
  /// drawing from a band's first index on draws the sky above it.
  struct Band {
    float elevation;
    uint32_t firstIndex;
  };
  std::vector<Vec3> directions;  ///< unit vectors, ring by ring
  std::vector<uint32_t> indices; ///< triangles facing the dome's centre
  std::vector<Band> bands;       ///< lowest first
};

/// The renderer's dome: 27 rings from -90 to 90 degrees, 96 segments round.
SkyDome BuildSkyDome();

}  // namespace eng
