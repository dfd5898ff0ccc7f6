/*
 * Writes RGBA pictures as PNG files and picks timestamped names for them. The two functions are
 * independent: a caller asks for a path, then passes it to WritePng, which creates the folder.
 */
#include "engine/backend/Screenshot.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "engine/core/Log.h"

// Static linkage keeps these symbols private should another part of the program also compile stb.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace eng {

bool WritePng(const std::filesystem::path& path, const Picture& picture) {
  // Negative sizes become 0 before the cast, which would otherwise make them huge. Four bytes per
  // pixel: a 2 by 3 picture needs 24.
  size_t need = static_cast<size_t>(std::max(picture.width, 0)) * static_cast<size_t>(std::max(picture.height, 0)) * 4;
  if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() < need) {
    Log::Error("screenshot: nothing to write to " + path.string());
    return false;
  }
  std::error_code ec;
  // The error code keeps this from throwing; a folder that could not be made shows up as a failed
  // write below.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (!stbi_write_png(path.string().c_str(), picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4)) {
    Log::Error("screenshot: cannot write " + path.string());
    return false;
  }
  return true;
}

std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::filesystem::path p = folder / (std::string("holdout-") + stamp + ".png");
  // Counting starts at 2, so a second shot within the same second ends in "-2".
  for (int n = 2; std::filesystem::exists(p); ++n) p = folder / (std::string("holdout-") + stamp + "-" + std::to_string(n) + ".png");
  return p;
}

}  // namespace eng
