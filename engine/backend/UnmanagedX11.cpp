#include "engine/backend/UnmanagedX11.h"

#if HOLDOUT_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace eng {

#if HOLDOUT_HAVE_X11
namespace {

bool X11Handles(SDL_Window* window, Display*& display, Window& xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return display != nullptr;
}

}  // namespace

bool UnmanagedX11Window(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Handles(window, display, xwindow)) return false;
  // An EWMH window manager names its check window on the root window.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return true;  // no client ever named the atom: no manager
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &items, &after, &data);
  const bool managed = status == Success && type == XA_WINDOW && items == 1;
  if (data) XFree(data);
  return !managed;
}

void PlaceX11Window(SDL_Window* window, const SDL_Rect& rect) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Handles(window, display, xwindow) || rect.w <= 0 || rect.h <= 0) return;
  XMoveResizeWindow(display, xwindow, rect.x, rect.y, static_cast<unsigned>(rect.w), static_cast<unsigned>(rect.h));
  XSync(display, False);
}

#else

bool UnmanagedX11Window(SDL_Window*) { return false; }
void PlaceX11Window(SDL_Window*, const SDL_Rect&) {}

#endif

}  // namespace eng
