/*
 * Loads the system's GL driver on a worker thread while the caller goes on. The worker fills the
 * shared Preload record without a lock, so the other functions read its handles only once no
 * worker is joinable. Start launches the worker, Join waits for it, and End joins, then closes the
 * display and both libraries.
 */
#include "engine/backend/GlDriverPreload.h"

#include <dlfcn.h>

#include <cstdlib>
#include <thread>

namespace eng {
namespace {

// Looked up at run time: the game links neither Xlib nor libGL (SDL loads them).
using OpenDisplayFn = void* (*)(const char*);
using CloseDisplayFn = int (*)(void*);
using DefaultScreenFn = int (*)(void*);
using QueryExtensionsFn = const char* (*)(void*, int);

struct Preload {
  ~Preload() {
    if (worker.joinable()) worker.join();  // a start that ended before any window
  }
  std::thread worker;
  void* x11 = nullptr;
  void* gl = nullptr;
  void* display = nullptr;
};
Preload g_preload;

void Load(Preload& p) {
  p.x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  p.gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
  // Whichever handle did open stays in the record, so EndGlDriverPreload still closes it after
  // this early return.
  if (!p.x11 || !p.gl) return;
  auto open = reinterpret_cast<OpenDisplayFn>(dlsym(p.x11, "XOpenDisplay"));
  auto screen = reinterpret_cast<DefaultScreenFn>(dlsym(p.x11, "XDefaultScreen"));
  auto query = reinterpret_cast<QueryExtensionsFn>(dlsym(p.gl, "glXQueryExtensionsString"));
  if (!open || !screen || !query) return;
  p.display = open(nullptr);
  if (p.display) query(p.display, screen(p.display));  // loads the screen's driver
}

}  // namespace

void StartGlDriverPreload() {
  const char* display = std::getenv("DISPLAY");
  // joinable() is tested before display because a running worker may be writing display.
  if (!display || !*display || g_preload.worker.joinable() || g_preload.display) return;
  g_preload.worker = std::thread([] { Load(g_preload); });
}

void JoinGlDriverPreload() {
  if (g_preload.worker.joinable()) g_preload.worker.join();
}

void EndGlDriverPreload() {
  JoinGlDriverPreload();
  // The display must close before dlclose, since XCloseDisplay itself lives in libX11.
  if (g_preload.display && g_preload.x11)
    if (auto close = reinterpret_cast<CloseDisplayFn>(dlsym(g_preload.x11, "XCloseDisplay"))) close(g_preload.display);
  g_preload.display = nullptr;
  if (g_preload.gl) dlclose(g_preload.gl);
  if (g_preload.x11) dlclose(g_preload.x11);
  g_preload.gl = g_preload.x11 = nullptr;
}

}  // namespace eng
