// contact_sheet: lays PNG screenshots out on one sheet, a row per line of
// pictures, each scaled (box filter) to ROW_HEIGHT pixels, with a dark gap
// between them; rows are left-aligned. Used by tools/contact_sheet.sh.
//   contact_sheet OUT.png ROW_HEIGHT ROW1A.png ROW1B.png ... -- ROW2A.png ...
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

// `source` scaled to `height` rows, each output pixel the mean of the source pixels it covers.
Image Scaled(const Image& source, int height) {
  Image out;
  out.height = height;
  out.width = std::max(1, source.width * height / source.height);
  out.rgb.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const int x0 = x * source.width / out.width, x1 = std::max(x0 + 1, (x + 1) * source.width / out.width);
      const int y0 = y * source.height / out.height, y1 = std::max(y0 + 1, (y + 1) * source.height / out.height);
      long sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 3; ++c) sum[c] += source.rgb[(static_cast<size_t>(sy) * source.width + sx) * 3 + c];
      const long n = static_cast<long>(x1 - x0) * (y1 - y0);
      for (int c = 0; c < 3; ++c)
        out.rgb[(static_cast<size_t>(y) * out.width + x) * 3 + c] = static_cast<unsigned char>(sum[c] / n);
    }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: contact_sheet OUT.png ROW_HEIGHT A.png B.png ... [-- C.png ...]\n");
    return 2;
  }
  const int rowHeight = std::atoi(argv[2]);
  if (rowHeight < 16 || rowHeight > 4096) {
    std::fprintf(stderr, "contact_sheet: ROW_HEIGHT must be 16 to 4096\n");
    return 2;
  }
  std::vector<std::vector<Image>> rows(1);
  for (int i = 3; i < argc; ++i) {
    if (std::string(argv[i]) == "--") {
      rows.emplace_back();
      continue;
    }
    Image source;
    int channels = 0;
    unsigned char* data = stbi_load(argv[i], &source.width, &source.height, &channels, 3);
    if (!data) {
      std::fprintf(stderr, "contact_sheet: cannot read %s\n", argv[i]);
      return 1;
    }
    source.rgb.assign(data, data + static_cast<size_t>(source.width) * source.height * 3);
    stbi_image_free(data);
    rows.back().push_back(Scaled(source, rowHeight));
  }
  constexpr int kGap = 12;
  int width = 0;
  for (const auto& row : rows) {
    int w = kGap;
    for (const Image& image : row) w += image.width + kGap;
    width = std::max(width, w);
  }
  const int height = kGap + static_cast<int>(rows.size()) * (rowHeight + kGap);
  std::vector<unsigned char> sheet(static_cast<size_t>(width) * height * 3, 24);
  int y = kGap;
  for (const auto& row : rows) {
    int x = kGap;
    for (const Image& image : row) {
      for (int r = 0; r < image.height; ++r)
        std::copy_n(&image.rgb[static_cast<size_t>(r) * image.width * 3], image.width * 3,
                    &sheet[(static_cast<size_t>(y + r) * width + x) * 3]);
      x += image.width + kGap;
    }
    y += rowHeight + kGap;
  }
  if (!stbi_write_png(argv[1], width, height, 3, sheet.data(), width * 3)) {
    std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
