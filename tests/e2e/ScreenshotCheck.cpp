// screenshot_check: exits 0 only when a PNG looks like a rendered scene
// rather than a blank, single-colour or nearly flat frame, and each region
// named on the command line shows what it should. Prints one JSON line of
// the picture's statistics (and each region's) either way.
//   screenshot_check FILE.png [--min-colours N] [--min-spread L] [--max-dominant F]
//                    [--region NAME X0 Y0 X1 Y1 [REGION CHECK]...]...
// A region is a rectangle in fractions of the picture (origin top-left);
// the checks after it apply to it:
//   --colour R G B TOL       the colour the share checks count (each channel within TOL)
//   --min-share F            at least this share of the region's pixels has the colour
//   --max-share F            at most this share has it
//   --min-mean L, --max-mean L   the region's mean luminance (0..255)
//   --darker-than FILE F     mean luminance at most F times the same region's in FILE
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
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

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  bool Load(const std::string& path) {
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (!pixels || width <= 0 || height <= 0) {
      if (pixels) stbi_image_free(pixels);
      return false;
    }
    rgb.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    stbi_image_free(pixels);
    return true;
  }
};

double Luminance(const unsigned char* p) { return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]; }

struct Region {
  std::string name;
  double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
  double colour[3] = {0, 0, 0}, tolerance = -1;  // no colour until --colour
  std::optional<double> minShare, maxShare, minMean, maxMean;
  std::string darkerThan;
  double darkerFactor = 1;

  // Visits the region's pixels of `image`; false when the region holds none.
  template <class F>
  bool ForEach(const Image& image, F f) const {
    const int ix0 = std::clamp(static_cast<int>(std::floor(x0 * image.width)), 0, image.width);
    const int ix1 = std::clamp(static_cast<int>(std::ceil(x1 * image.width)), 0, image.width);
    const int iy0 = std::clamp(static_cast<int>(std::floor(y0 * image.height)), 0, image.height);
    const int iy1 = std::clamp(static_cast<int>(std::ceil(y1 * image.height)), 0, image.height);
    if (ix1 <= ix0 || iy1 <= iy0) return false;
    for (int y = iy0; y < iy1; ++y)
      for (int x = ix0; x < ix1; ++x) f(&image.rgb[(static_cast<size_t>(y) * image.width + x) * 3]);
    return true;
  }
  std::optional<double> MeanLuminance(const Image& image) const {
    double sum = 0;
    size_t n = 0;
    if (!ForEach(image, [&](const unsigned char* p) { sum += Luminance(p), ++n; })) return std::nullopt;
    return sum / static_cast<double>(n);
  }
  double Share(const Image& image) const {
    size_t hit = 0, n = 0;
    ForEach(image, [&](const unsigned char* p) {
      ++n;
      bool near = true;
      for (int c = 0; c < 3; ++c) near = near && std::fabs(p[c] - colour[c]) <= tolerance;
      hit += near ? 1 : 0;
    });
    return n ? static_cast<double>(hit) / static_cast<double>(n) : 0;
  }

  // Checks the region; appends its JSON to `json` and returns the first failure ("" when it passes).
  std::string Check(const Image& image, std::string& json) const {
    char buffer[256];
    std::string why;
    const std::optional<double> mean = MeanLuminance(image);
    if (!mean) {
      json += "{\"region\":\"" + name + "\",\"error\":\"empty region\"}";
      return name + ": the region holds no pixels";
    }
    std::snprintf(buffer, sizeof buffer, "{\"region\":\"%s\",\"meanLuminance\":%.1f", name.c_str(), *mean);
    json += buffer;
    if (tolerance >= 0) {
      const double share = Share(image);
      std::snprintf(buffer, sizeof buffer, ",\"colourShare\":%.3f", share);
      json += buffer;
      if (minShare && share < *minShare) why = name + ": too little of its colour";
      if (maxShare && share > *maxShare) why = name + ": too much of its colour";
    }
    if (minMean && *mean < *minMean) why = name + ": too dark";
    if (maxMean && *mean > *maxMean) why = name + ": too bright";
    if (!darkerThan.empty()) {
      Image other;
      const std::optional<double> plain = other.Load(darkerThan) ? MeanLuminance(other) : std::nullopt;
      if (!plain) {
        why = name + ": cannot read " + darkerThan;
      } else {
        std::snprintf(buffer, sizeof buffer, ",\"plainMeanLuminance\":%.1f", *plain);
        json += buffer;
        if (*mean > darkerFactor * *plain) why = name + ": not dimmed against " + darkerThan;
      }
    }
    json += why.empty() ? ",\"ok\":true}" : ",\"ok\":false}";
    return why;
  }
};

bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end && end != text && *end == '\0' && std::isfinite(out);
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "screenshot_check: %s\n", problem.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screenshot_check FILE.png [--min-colours N] [--min-spread L] [--max-dominant F]\n"
                         "                        [--region NAME X0 Y0 X1 Y1 [--colour R G B TOL] [--min-share F]\n"
                         "                         [--max-share F] [--min-mean L] [--max-mean L] [--darker-than FILE F]]...\n");
    return 2;
  }
  Limits limits;
  std::vector<Region> regions;
  // Reads `count` numbers after argv[i]; false (after saying why) when they are missing or not numbers.
  auto numbers = [&](int i, int count, double* out) {
    if (i + count >= argc) return false;
    for (int k = 0; k < count; ++k)
      if (!ParseNumber(argv[i + 1 + k], out[k])) return false;
    return true;
  };
  for (int i = 2; i < argc;) {
    const std::string flag = argv[i];
    double v[4] = {0, 0, 0, 0};
    const bool regional = flag != "--min-colours" && flag != "--min-spread" && flag != "--max-dominant" && flag != "--region";
    if (regional && regions.empty()) return Usage(flag + " needs a --region before it");
    Region* r = regions.empty() ? nullptr : &regions.back();
    if (flag == "--region") {
      if (i + 5 >= argc || !numbers(i + 1, 4, v)) return Usage("--region takes a name and four fractions");
      Region region;
      region.name = argv[i + 1];
      region.x0 = v[0], region.y0 = v[1], region.x1 = v[2], region.y1 = v[3];
      regions.push_back(region);
      i += 6;
    } else if (flag == "--colour") {
      if (!numbers(i, 4, v)) return Usage("--colour takes R G B TOL");
      std::copy(v, v + 3, r->colour);
      r->tolerance = v[3];
      i += 5;
    } else if (flag == "--darker-than") {
      if (i + 2 >= argc || !ParseNumber(argv[i + 2], v[0])) return Usage("--darker-than takes FILE and a factor");
      r->darkerThan = argv[i + 1];
      r->darkerFactor = v[0];
      i += 3;
    } else {
      if (!numbers(i, 1, v)) return Usage(flag + " takes a number");
      if (flag == "--min-colours") limits.minColours = static_cast<long>(v[0]);
      else if (flag == "--min-spread") limits.minSpread = v[0];
      else if (flag == "--max-dominant") limits.maxDominant = v[0];
      else if (flag == "--min-share") r->minShare = v[0];
      else if (flag == "--max-share") r->maxShare = v[0];
      else if (flag == "--min-mean") r->minMean = v[0];
      else if (flag == "--max-mean") r->maxMean = v[0];
      else return Usage("unknown option " + flag);
      if ((flag == "--min-share" || flag == "--max-share") && r->tolerance < 0)
        return Usage(flag + " needs a --colour before it");
      i += 2;
    }
  }

  Image image;
  if (!image.Load(argv[1])) {
    std::printf("{\"file\":\"%s\",\"ok\":false,\"error\":\"%s\"}\n", argv[1],
                image.width > 0 ? "empty picture" : stbi_failure_reason());
    return 1;
  }
  const size_t n = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  std::unordered_map<uint32_t, uint32_t> counts;
  std::vector<int> histogram(256, 0);
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char* p = image.rgb.data() + i * 3;
    ++counts[(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]];
    int lum = static_cast<int>(std::lround(Luminance(p)));
    ++histogram[std::clamp(lum, 0, 255)];
    sum += lum;
  }

  uint32_t dominant = 0;
  for (auto& [colour, count] : counts) dominant = std::max(dominant, count);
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
  if (static_cast<long>(counts.size()) < limits.minColours) why = "too few distinct colours";
  else if (p95 - p5 < limits.minSpread) why = "luminance too flat";
  else if (dominantShare > limits.maxDominant) why = "one colour covers too much";
  std::string regionJson;
  for (const Region& r : regions) {
    if (!regionJson.empty()) regionJson += ",";
    std::string failed = r.Check(image, regionJson);
    if (why.empty()) why = failed;
  }
  std::printf(
      "{\"file\":\"%s\",\"width\":%d,\"height\":%d,\"colours\":%zu,\"meanLuminance\":%.1f,\"p5\":%d,\"p95\":%d,"
      "\"dominantShare\":%.3f,\"regions\":[%s],\"ok\":%s%s%s%s}\n",
      argv[1], image.width, image.height, counts.size(), mean, p5, p95, dominantShare, regionJson.c_str(),
      why.empty() ? "true" : "false", why.empty() ? "" : ",\"error\":\"", why.c_str(), why.empty() ? "" : "\"");
  return why.empty() ? 0 : 1;
}
