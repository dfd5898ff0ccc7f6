// screenshot_check: exits 0 only when a PNG looks like a rendered scene
// rather than a blank, single-colour or nearly flat frame. Prints one JSON
// line of the picture's statistics either way.
//   screenshot_check FILE.png [--min-colours N] [--min-spread L] [--max-dominant F]
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Defaults that the command line can replace one by one. The checks are strict, so a picture
// exactly on a limit passes: 256 colours are enough, 255 are not.
struct Limits {
  long minColours = 256;      // distinct RGB values
  double minSpread = 24;      // luminance, 95th minus 5th percentile, 0..255
  double maxDominant = 0.75;  // largest share of pixels one colour may cover (the scope view is 56% black)
};

// Trailing text is refused, so "12x" fails because reading stops at the x. "inf" and "nan" are
// refused too, although strtod reads them as numbers.
bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end && *end == '\0' && std::isfinite(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screenshot_check FILE.png [--min-colours N] [--min-spread L] [--max-dominant F]\n");
    return 2;
  }
  Limits limits;
  // Options come as pairs of a flag and its value, hence the step of two.
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    double v = 0;
    if (!ParseNumber(argv[i + 1], v)) {
      std::fprintf(stderr, "screenshot_check: %s takes a number, not '%s'\n", flag.c_str(), argv[i + 1]);
      return 2;
    }
    if (flag == "--min-colours") limits.minColours = static_cast<long>(v);
    else if (flag == "--min-spread") limits.minSpread = v;
    else if (flag == "--max-dominant") limits.maxDominant = v;
    else {
      std::fprintf(stderr, "screenshot_check: unknown option %s\n", flag.c_str());
      return 2;
    }
  }

  int w = 0, h = 0, channels = 0;
  // Asking for 3 channels gives packed RGB whatever the file holds, which the i * 3 indexing below
  // relies on. The file's own channel count goes into channels and is not used.
  unsigned char* pixels = stbi_load(argv[1], &w, &h, &channels, 3);
  if (!pixels || w <= 0 || h <= 0) {
    // A picture that cannot be read still yields a JSON line and exit code 1; code 2 is kept for
    // wrong arguments.
    std::printf("{\"file\":\"%s\",\"ok\":false,\"error\":\"%s\"}\n", argv[1],
                pixels ? "empty picture" : stbi_failure_reason());
    if (pixels) stbi_image_free(pixels);
    return 1;
  }
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::unordered_map<uint32_t, uint32_t> counts;
  std::vector<int> histogram(256, 0);
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char* p = pixels + i * 3;
    // Packs the three bytes into one key, so (1, 2, 3) becomes 0x010203 and two pixels share a
    // count only if all three bytes match.
    ++counts[(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]];
    // These are the Rec. 709 luminance weights. They add up to 1, so white gives 255, and pure red
    // gives 0.2126 x 255, rounded to 54.
    int lum = static_cast<int>(std::lround(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]));
    ++histogram[std::clamp(lum, 0, 255)];
    sum += lum;
  }
  stbi_image_free(pixels);

  uint32_t dominant = 0;
  for (auto& [colour, count] : counts) dominant = std::max(dominant, count);
  // Returns the lowest level at which more than q of the pixels have been counted. With 100 pixels
  // and q = 0.05 the target is 5, so the level holding the sixth darkest pixel is returned.
  auto percentile = [&](double q) {
    size_t target = static_cast<size_t>(q * static_cast<double>(n)), seen = 0;
    for (int l = 0; l < 256; ++l) {
      seen += static_cast<size_t>(histogram[l]);
      if (seen > target) return l;
    }
    return 255;
  };
  const int p5 = percentile(0.05), p95 = percentile(0.95);
  const double mean = sum / static_cast<double>(n);
  const double dominantShare = static_cast<double>(dominant) / static_cast<double>(n);

  std::string why;
  // Only the first limit missed is reported, in the order colours, spread, dominant colour.
  if (static_cast<long>(counts.size()) < limits.minColours) why = "too few distinct colours";
  else if (p95 - p5 < limits.minSpread) why = "luminance too flat";
  else if (dominantShare > limits.maxDominant) why = "one colour covers too much";
  std::printf(
      "{\"file\":\"%s\",\"width\":%d,\"height\":%d,\"colours\":%zu,\"meanLuminance\":%.1f,\"p5\":%d,\"p95\":%d,"
      "\"dominantShare\":%.3f,\"ok\":%s%s%s%s}\n",
      argv[1], w, h, counts.size(), mean, p5, p95, dominantShare, why.empty() ? "true" : "false",
      why.empty() ? "" : ",\"error\":\"", why.c_str(), why.empty() ? "" : "\"");
  return why.empty() ? 0 : 1;
}
