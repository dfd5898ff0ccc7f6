#include "engine/storage/DataFolder.h"

#include <cstdlib>
#include <system_error>

namespace eng {

std::filesystem::path DefaultDataFolder() {
  namespace fs = std::filesystem;
#ifdef __EMSCRIPTEN__
  // The page mounts the browser's lasting storage here (web/index.html).
  return "/data";
#endif
  // A relative XDG_DATA_HOME is meant to be ignored, as is an empty one.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "holdout";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "share" / "holdout";
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  return ec ? fs::path("holdout-data") : here / "holdout-data";
}

}  // namespace eng
