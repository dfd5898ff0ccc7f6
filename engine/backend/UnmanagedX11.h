#pragma once
// X11 displays without a window manager (a bare X server, Xvfb). SDL asks the
// window manager to make a window fullscreen and at once reports the display's
// size; with no manager nobody carries the request out, so the window keeps
// its old size while everything is laid out for the new one. These let the
// backend place the window itself there. Without X11 support in the build,
// or on another video driver, they do nothing.
#include <SDL.h>

namespace eng {

/// True when `window` is an X11 window and no window manager runs on its
/// display (the root window names no EWMH manager). Main thread.
bool UnmanagedX11Window(SDL_Window* window);

/// Moves and resizes the X window to `rect` (screen pixels) and waits until
/// the X server has done it; SDL hears of the new size as a resize event.
/// Only for unmanaged windows: a manager would take it as a mere request.
void PlaceX11Window(SDL_Window* window, const SDL_Rect& rect);

}  // namespace eng
