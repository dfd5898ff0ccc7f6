#pragma once
// The desktop backend: an SDL2 window with an OpenGL context, the renderer
// installed on it, and the loop that feeds input and runs the world's frames.
//
// Input: the left mouse button is touch 0 (down, move while held, up) and
// each finger on a touch screen is a further touch, all in drawable pixels
// with the origin bottom-left. While WindowHooks::capturePointer answers
// true (and the window has focus) the pointer is captured instead: hidden,
// held in the window, its motion reported as relative movement and its
// buttons no touch. Escape presses the back key. F11 and
// Alt+Enter toggle fullscreen; F12 writes a screenshot into
// WindowOptions::screenshotFolder. Every other key, button, wheel and pointer
// move also goes, as a raw InputEvent, to WindowHooks::onInput.
// Losing focus (or minimising) frees the pointer, cancels held touches, releases held keys, mutes
// (onMute), pauses the application (World::SetApplicationPaused) and drops to
// about 10 frames per second; regaining focus undoes that.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/backend/InputEvent.h"
#include "engine/core/World.h"

struct SDL_Window;

namespace eng {

enum class GlApi {
  Auto,       ///< OpenGL 3.3 core, else OpenGL ES 3.0
  Desktop33,  ///< OpenGL 3.3 core only
  Es30,       ///< OpenGL ES 3.0 only
};

struct WindowOptions {
  int width = 1280;  ///< window size in screen points (drawable pixels may be more on high-DPI screens)
  int height = 720;  ///< see width
  bool fullscreen = false;  ///< desktop-resolution fullscreen at start
  bool hidden = false;      ///< never shown (tests); rendering still works
  bool vsync = true;        ///< synchronise with the display where the driver can
  GlApi api = GlApi::Auto;  ///< which kind of context to make
  std::string title = "Holdout";  ///< window title
  /// When set, a PNG of the first frame whose game time >= screenshotAt is
  /// written here and its path logged; the run goes on.
  std::string screenshotPath;
  double screenshotAt = -1;  ///< game seconds (paused seconds count too: Clock::SessionTime); below 0: the first frame
  /// Where F12 screenshots go (created when needed); empty: the current folder.
  std::filesystem::path screenshotFolder;
  /// When > 0: after this many frames, print one JSON line of frame times and
  /// draw calls (all, and the picture pass's) to standard output and return 0. Vsync and pacing are off for the measurement.
  long long benchFrames = 0;
  /// Frames drawn before the benchFrames measured ones (not counted): the
  /// figures then leave out the start, such as the automatic quality settling.
  long long benchWarmUpFrames = 0;
  /// End the run (returning 0) once game time (paused seconds included) reaches this many seconds.
  std::optional<double> stopAfterSeconds;
  /// End the run (returning 0) after this many frames.
  std::optional<long long> stopAfterFrames;
  /// Each frame advances the clock by this many seconds instead of the time it took.
  std::optional<double> fixedDt;
};

/// The game's hooks into the loop. All are optional and run on the loop's thread.
struct WindowHooks {
  /// Every raw key, mouse button, wheel and pointer-move event, in order.
  std::function<void(const InputEvent&)> onInput;
  /// true when the window loses focus (silence audio), false when it regains it.
  std::function<void(bool muted)> onMute;
  /// Each frame after the events were fed and before World::Frame runs.
  std::function<void(World&)> beforeFrame;
  /// Asked before each frame's events: true captures the pointer (relative mouse mode), false frees
  /// it. Unset: never captured.
  std::function<bool()> capturePointer;
  /// Just after a frame was handed to the display: the scene index it shows.
  /// (A software rasteriser's frame goes out while the next one draws, so
  /// this may come during the following frame.)
  std::function<void(World&, int scene)> framePresented;
  /// The browser's backend only, whose RunWindowed hands the loop to the
  /// page and returns kLoopInPage at once: called once when the run ends,
  /// with the status RunWindowed would have returned. The desktop's returns
  /// that status instead.
  std::function<void(int status)> finished;
};

/// Opens the window, installs the renderer into `world` and runs frames until
/// the window is closed, the world requests quit, or a stop condition of
/// `options` is met. Returns 0 then; 1 (logged) when no window or GL
/// context can be made or the renderer does not start. Call from the main thread.
/// The browser's returns kLoopInPage once the loop is handed to the page: the
/// browser then calls the frames after the caller has returned, so the world,
/// the hooks and what they refer to must outlive the caller's stack.
int RunWindowed(World& world, const WindowOptions& options, const WindowHooks& hooks = {});
inline constexpr int kLoopInPage = -1;

/// True when SDL video can start here (a display is reachable); video then stays
/// started for the process (it may start while the GL driver preloads). Main
/// thread only. Tests use it to skip.
bool VideoAvailable();

/// True when the started video driver puts windows on a screen; false for
/// SDL's off-screen and dummy drivers, which it falls back to when the
/// display it was given cannot be reached. Call after VideoAvailable().
bool VideoReachesScreen();

/// A window with a GL context made current on the calling thread; the part of
/// RunWindowed that tests and tools can use on their own. Check Ok().
class GlWindow {
 public:
  /// Logs and leaves Ok() false when SDL video, the window or the context fails.
  explicit GlWindow(const WindowOptions& options);
  /// Deletes the context and the window; free GL objects (Renderer::ReleaseGpu) before.
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  /// True when the window and its context exist.
  bool Ok() const { return context_ != nullptr; }
  /// True when the context is OpenGL ES.
  bool IsEs() const { return es_; }
  /// Drawable size in pixels.
  void DrawableSize(int& width, int& height) const;
  /// Dots per inch of the window's display (96 when SDL cannot tell).
  float Dpi() const;
  /// Shows the back buffer.
  void Swap();
  /// Switches desktop-resolution fullscreen on or off (logs when refused);
  /// off returns to the place and size the window had before.
  void SetFullscreen(bool on);
  bool Fullscreen() const;  ///< true while fullscreen
  /// Sets world.GetScreen() to the drawable size and dpi.
  void UpdateScreen(World& world) const;
  /// The SDL window (null when not Ok); for the backend's own use.
  SDL_Window* Handle() const { return window_; }

 private:
  /// Where no window manager runs, puts the window over its display
  /// (fullscreen) or back on windowed_, as a manager would.
  void PlaceUnmanaged(bool fullscreen);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  struct Place {
    int x = 0, y = 0, w = 0, h = 0;
  } windowed_;  ///< the window's place and size before it went fullscreen, in screen points
  bool es_ = false;
  bool videoStarted_ = false;
};

}  // namespace eng
