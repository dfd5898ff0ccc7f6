#pragma once
// Loading the system's GL driver (on Mesa: the driver and its LLVM, tens of
// milliseconds) happens when the first window asks for a GL context. A start
// that builds its scene before opening the window can have the driver loaded
// on a worker meanwhile: the worker opens its own display connection and asks
// GLX for the screen's extensions, which loads the driver; the window then
// finds it in memory. X11 only; elsewhere (or when anything is missing) it
// does nothing and the window loads the driver as before.

namespace eng {

/// Starts the worker. Main thread, once, before the scene build; does nothing
/// without DISPLAY or when a preload already runs.
void StartGlDriverPreload();
/// Waits for the worker (so SDL and the worker never load GL at once). The
/// window calls it before it starts video; safe without a preload.
void JoinGlDriverPreload();
/// Closes the worker's display connection (its driver reference goes with it):
/// the window calls it once its own context holds the driver. Safe to repeat.
void EndGlDriverPreload();

}  // namespace eng
