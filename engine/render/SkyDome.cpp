#include "engine/render/SkyDome.h"

#include <cmath>
#include <iterator>

namespace eng {

SkyDome BuildSkyDome() {
  // Ring elevations in degrees. The gradient bends sharply just above the
  // horizon (a square root) and is straight below it down to -14.5 degrees,
  // where the ground colour is reached; 96 segments keep the sun's glow round.
  static constexpr float kRings[] = {-90, -40, -14.48f, -9, -5, -2.5f, -1, 0,  0.25f, 0.6f, 1.2f, 2,  3,  4.5f,
                                     6.5f, 9,  12,      16, 21, 27,    34, 42, 51,    61,   72,   84, 90};
  constexpr int kSegments = 96;
  constexpr int kRingCount = static_cast<int>(std::size(kRings));
  SkyDome dome;
  for (float elevation : kRings) {
    const float e = glm::radians(elevation);
    for (int i = 0; i < kSegments; ++i) {
      const float a = glm::two_pi<float>() * static_cast<float>(i) / kSegments;
      dome.directions.push_back(Vec3(std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)));
    }
  }
  for (int r = 0; r + 1 < kRingCount; ++r) {
    dome.bands.push_back({kRings[r], static_cast<uint32_t>(dome.indices.size())});
    for (int i = 0; i < kSegments; ++i) {
      const uint32_t a = static_cast<uint32_t>(r * kSegments + i);
      const uint32_t b = static_cast<uint32_t>(r * kSegments + (i + 1) % kSegments);
      const uint32_t c = a + kSegments, d = b + kSegments;
      dome.indices.insert(dome.indices.end(), {a, c, b, b, c, d});
    }
  }
  return dome;
}

}  // namespace eng
