#include "engine/backend/GlDriverPreload.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace eng {
namespace {

struct Preload {
  ~Preload() {
    if (worker.joinable()) worker.join();  // a start that ended before any window
  }
  std::thread worker;
  std::vector<void*> libraries;  // held until the window's context holds them
};
Preload g_preload;

// Where Mesa looks for its drivers: LIBGL_DRIVERS_PATH's first folder, else
// "dri" beside its GLX library.
std::string DriverFolder(void* glxMesa) {
  if (const char* path = std::getenv("LIBGL_DRIVERS_PATH"); path && *path) {
    std::string first(path);
    return first.substr(0, first.find(':'));
  }
  Dl_info info{};
  void* symbol = dlsym(glxMesa, "__glx_Main");
  if (!symbol || !dladdr(symbol, &info) || !info.dli_fname) return {};
  return (std::filesystem::path(info.dli_fname).parent_path() / "dri").string();
}

void Load(Preload& p) {
  // Only the libraries: making the screen's driver state takes as long again
  // and would be done twice, since it belongs to a display connection and the
  // window opens its own. Mesa's drivers are one file under many names
  // (hard links), so the software rasteriser's name loads whichever a screen uses.
  for (const char* name : {"libX11.so.6", "libGL.so.1"})
    if (void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL)) p.libraries.push_back(h);
  void* glxMesa = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!glxMesa) return;
  p.libraries.push_back(glxMesa);
  const std::string folder = DriverFolder(glxMesa);
  if (folder.empty()) return;
  const std::string driver = folder + "/swrast_dri.so";
  if (void* h = dlopen(driver.c_str(), RTLD_NOW | RTLD_LOCAL)) p.libraries.push_back(h);
}

}  // namespace

void StartGlDriverPreload() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display || g_preload.worker.joinable() || !g_preload.libraries.empty()) return;
  g_preload.worker = std::thread([] { Load(g_preload); });
}

void JoinGlDriverPreload() {
  if (g_preload.worker.joinable()) g_preload.worker.join();
}

void EndGlDriverPreload() {
  JoinGlDriverPreload();
  for (void* h : g_preload.libraries) dlclose(h);
  g_preload.libraries.clear();
}

}  // namespace eng
