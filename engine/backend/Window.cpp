#include "engine/backend/Window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/backend/GlDriverPreload.h"
#include "engine/backend/Screenshot.h"
#include "engine/backend/UnmanagedX11.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace eng {
namespace {

using SteadyClock = std::chrono::steady_clock;

Key MapKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  static const std::map<SDL_Keycode, Key> others = {
      {SDLK_SPACE, Key::Space},        {SDLK_RETURN, Key::Enter},         {SDLK_ESCAPE, Key::Escape},
      {SDLK_TAB, Key::Tab},            {SDLK_BACKSPACE, Key::Backspace},  {SDLK_DELETE, Key::Delete},
      {SDLK_INSERT, Key::Insert},      {SDLK_HOME, Key::Home},            {SDLK_END, Key::End},
      {SDLK_PAGEUP, Key::PageUp},      {SDLK_PAGEDOWN, Key::PageDown},    {SDLK_LEFT, Key::Left},
      {SDLK_RIGHT, Key::Right},        {SDLK_UP, Key::Up},                {SDLK_DOWN, Key::Down},
      {SDLK_LSHIFT, Key::LeftShift},   {SDLK_RSHIFT, Key::RightShift},    {SDLK_LCTRL, Key::LeftCtrl},
      {SDLK_RCTRL, Key::RightCtrl},    {SDLK_LALT, Key::LeftAlt},         {SDLK_RALT, Key::RightAlt},
      {SDLK_MINUS, Key::Minus},        {SDLK_EQUALS, Key::Equals},        {SDLK_LEFTBRACKET, Key::LeftBracket},
      {SDLK_RIGHTBRACKET, Key::RightBracket}, {SDLK_SEMICOLON, Key::Semicolon}, {SDLK_QUOTE, Key::Apostrophe},
      {SDLK_COMMA, Key::Comma},        {SDLK_PERIOD, Key::Period},        {SDLK_SLASH, Key::Slash},
      {SDLK_BACKSLASH, Key::Backslash}, {SDLK_BACKQUOTE, Key::Grave},     {SDLK_KP_ENTER, Key::KeypadEnter},
      {SDLK_KP_PLUS, Key::KeypadPlus}, {SDLK_KP_MINUS, Key::KeypadMinus}};
  auto it = others.find(k);
  return it == others.end() ? Key::Unknown : it->second;
}

MouseButton MapButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    default: return MouseButton::Other;
  }
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

// State of one windowed run: the event translation and the loop's flags.
struct Loop {
  Loop(World& w, const WindowOptions& o, const WindowHooks& h, GlWindow& win)
      : world(w), options(o), hooks(h), window(win) {}
  World& world;
  const WindowOptions& options;
  const WindowHooks& hooks;
  GlWindow& window;
  bool quit = false;
  bool focused = true;
  bool mouseTouch = false;              // left button held: touch 0 is down
  bool captured = false;                // relative mouse mode on
  std::map<SDL_FingerID, int> fingers;  // SDL finger -> touch id (1, 2, ...)
  std::set<Key> held;
  bool screenshotWanted = false;        // F12: capture at the next present
  bool timedScreenshotDone = false;
  bool redrawWanted = false;  // the window's picture must be drawn again, changed or not

  void Emit(const InputEvent& e) {
    if (hooks.onInput) hooks.onInput(e);
  }
  // SDL reports mouse positions in window points from the top-left; the game
  // gets them on its own screen (a band of the window when that is narrow).
  Vec2 MousePixels(int x, int y) const { return world.GetScreen().FromWindow(WindowPixels(x, y)); }
  Vec2 WindowPixels(int x, int y) const {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window.Handle(), &ww, &wh);
    window.DrawableSize(dw, dh);
    float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
    float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(dh) - static_cast<float>(y) * sy};
  }
  Vec2 FingerPixels(float x, float y) const {
    int dw = 1, dh = 1;
    window.DrawableSize(dw, dh);
    x = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0;
    y = std::isfinite(y) ? std::clamp(y, 0.0f, 1.0f) : 0;
    return world.GetScreen().FromWindow({x * static_cast<float>(dw), (1 - y) * static_cast<float>(dh)});
  }
  InputEvent Base(InputEventKind kind, int m = SDL_GetModState()) const {
    InputEvent e;
    e.kind = kind;
    e.shift = m & KMOD_SHIFT;
    e.ctrl = m & KMOD_CTRL;
    e.alt = m & KMOD_ALT;
    return e;
  }

  // Captures or frees the pointer as the game asks; never without focus.
  void UpdateCapture() {
    const bool want = focused && hooks.capturePointer && hooks.capturePointer();
    if (want == captured) return;
    if (want && mouseTouch) world.GetInput().PointerCancel(0), mouseTouch = false;  // the mouse stops being a finger
    if (SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE) != 0 && want)
      Log::Warning(std::string("window: the pointer cannot be captured: ") + SDL_GetError());
    captured = want;
  }

  // Text entry follows the focused text field (an on-screen keyboard on a touch screen).
  void UpdateTextEntry() {
    const bool want = world.TextEntry();
    if (want == (SDL_IsTextInputActive() == SDL_TRUE)) return;
    if (want) SDL_StartTextInput();
    else SDL_StopTextInput();
  }

  void SetFocus(bool on) {
    if (on == focused) return;
    focused = on;
    if (!on) {
      UpdateCapture();
      // Releases the game would otherwise never hear about.
      if (mouseTouch) world.GetInput().PointerCancel(0), mouseTouch = false;
      for (auto& [f, id] : fingers) world.GetInput().PointerCancel(id);
      fingers.clear();
      for (Key k : held) {
        InputEvent e = Base(InputEventKind::KeyUp);
        e.key = k;
        Emit(e);
      }
      held.clear();
    }
    if (hooks.onMute) hooks.onMute(!on);
    world.SetApplicationPaused(!on);
  }

  void Handle(const SDL_Event& ev) {
    Input& input = world.GetInput();
    switch (ev.type) {
      case SDL_QUIT: quit = true; break;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
          case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            window.UpdateScreen(world);
            redrawWanted = true;
            break;
          case SDL_WINDOWEVENT_EXPOSED: redrawWanted = true; break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED: SetFocus(false); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_RESTORED: SetFocus(true); break;
          case SDL_WINDOWEVENT_CLOSE: quit = true; break;
          default: break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool down = ev.type == SDL_KEYDOWN;
        Key key = MapKey(ev.key.keysym.sym);
        bool alt = ev.key.keysym.mod & KMOD_ALT;
        if (down && !ev.key.repeat) {
          if (key == Key::F11 || ((key == Key::Enter || key == Key::KeypadEnter) && alt)) {
            window.SetFullscreen(!window.Fullscreen());
            break;
          }
          if (key == Key::F12) {
            screenshotWanted = redrawWanted = true;
            break;
          }
          if (key == Key::Escape) input.PressBack();
        }
        if (key == Key::F11 || key == Key::F12) break;
        if (down) held.insert(key);
        else held.erase(key);
        InputEvent e = Base(down ? InputEventKind::KeyDown : InputEventKind::KeyUp, ev.key.keysym.mod);
        e.key = key;
        e.repeat = ev.key.repeat != 0;
        Emit(e);
        break;
      }
      case SDL_TEXTINPUT: {
        InputEvent e = Base(InputEventKind::Text);
        e.text = ev.text.text;
        Emit(e);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (ev.button.which == SDL_TOUCH_MOUSEID) break;  // fingers come as finger events
        bool down = ev.type == SDL_MOUSEBUTTONDOWN;
        Vec2 p = MousePixels(ev.button.x, ev.button.y);
        MouseButton b = MapButton(ev.button.button);
        if (b == MouseButton::Left && !captured) {
          if (down && !mouseTouch) input.PointerDown(0, p), mouseTouch = true;
          else if (!down && mouseTouch) input.PointerUp(0, p), mouseTouch = false;
        }
        InputEvent e = Base(down ? InputEventKind::MouseDown : InputEventKind::MouseUp);
        e.button = b;
        e.position = p;
        e.captured = captured;
        Emit(e);
        break;
      }
      case SDL_MOUSEMOTION: {
        if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
        Vec2 p = MousePixels(ev.motion.x, ev.motion.y);
        if (mouseTouch) input.PointerMove(0, p);
        InputEvent e = Base(InputEventKind::MouseMove);
        e.position = p;
        e.captured = captured;
        // Points to drawable pixels, as the positions are.
        const Vec2 scale = MousePixels(1, 0) - MousePixels(0, 0);
        e.motion = {static_cast<float>(ev.motion.xrel) * scale.x, static_cast<float>(ev.motion.yrel) * scale.x};
        Emit(e);
        break;
      }
      case SDL_MOUSEWHEEL: {
        if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
        float dy = ev.wheel.preciseY;
        if (!std::isfinite(dy)) break;
        if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        InputEvent e = Base(InputEventKind::Wheel);
        e.wheel = dy;
        e.captured = captured;
        e.position = MousePixels(x, y);
        Emit(e);
        break;
      }
      case SDL_FINGERDOWN: {
        int id = 1;
        while (std::any_of(fingers.begin(), fingers.end(), [id](auto& kv) { return kv.second == id; })) ++id;
        fingers[ev.tfinger.fingerId] = id;
        input.PointerDown(id, FingerPixels(ev.tfinger.x, ev.tfinger.y));
        break;
      }
      case SDL_FINGERMOTION:
        if (auto it = fingers.find(ev.tfinger.fingerId); it != fingers.end())
          input.PointerMove(it->second, FingerPixels(ev.tfinger.x, ev.tfinger.y));
        break;
      case SDL_FINGERUP:
        if (auto it = fingers.find(ev.tfinger.fingerId); it != fingers.end()) {
          input.PointerUp(it->second, FingerPixels(ev.tfinger.x, ev.tfinger.y));
          fingers.erase(it);
        }
        break;
      default: break;
    }
  }

  // Runs just before the buffers swap, while the finished frame is still readable.
  // The finished frame, before it is shown: screenshots read it here.
  void FrameDrawn(Renderer& renderer) {
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    if (!timedScreenshotDone && !options.screenshotPath.empty() &&
        world.GetClock().SessionTime() >= options.screenshotAt - 1e-9) {
      timedScreenshotDone = true;
      if (WritePng(options.screenshotPath, renderer.ReadPixels(w, h)))
        Log::Info("screenshot written to " + options.screenshotPath);
    }
    if (screenshotWanted) {
      screenshotWanted = false;
      std::filesystem::path folder = options.screenshotFolder.empty() ? std::filesystem::path(".") : options.screenshotFolder;
      std::filesystem::path path = NextScreenshotPath(folder);
      if (WritePng(path, renderer.ReadPixels(w, h))) Log::Info("screenshot written to " + path.string());
    }
  }
};

// Touch screens report fingers once, as finger events, not also as a mouse.
// The game reads keys, never typed text, so X's input method needs no table of
// compose sequences: reading the locale's (thousands of lines) was a third of
// starting video. A table the player chose (XCOMPOSEFILE) is kept.
void SetVideoHints() {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  setenv("XCOMPOSEFILE", "/dev/null", 0);
}

bool StartVideo() {
  JoinGlDriverPreload();  // SDL loads GL next; the worker must be done with it
  SetVideoHints();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error(std::string("window: SDL video does not start: ") + SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace

bool VideoAvailable() {
  // Once started, video stays up for the process: the window that usually
  // follows would otherwise connect to the display and set up its input
  // method a second time (tens of milliseconds of the start).
  // Video may start while the GL driver preloads: starting it connects to
  // the display but loads no GL (the window does, after joining the preload).
  static bool up = false;
  if (up) return true;
  SetVideoHints();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  up = true;
  return true;
}

namespace {
#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer: the GL driver keeps allocations it never
// frees, and is unloaded before the leak check runs at exit, so the check
// could not tell its leaks from ours. Pinned, the driver stays mapped and the
// tests' suppressions name it by its module.
void PinGlDriver() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        if (name.ends_with("_dri.so")) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
#else
void PinGlDriver() {}
#endif
}  // namespace

bool VideoReachesScreen() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  for (const char* unseen : {"offscreen", "dummy", "evdev"})
    if (SDL_strcasecmp(driver, unseen) == 0) return false;
  return true;
}

GlWindow::GlWindow(const WindowOptions& o) {
  if (!StartVideo()) return;
  videoStarted_ = true;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                 (o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN) | (o.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  int w = std::clamp(o.width, 16, 16384), h = std::clamp(o.height, 16, 16384);
  std::vector<bool> tryEs;
  if (o.api != GlApi::Es30) tryEs.push_back(false);
  if (o.api != GlApi::Desktop33) tryEs.push_back(true);
  for (bool es : tryEs) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The window's pixel format depends on the attributes, so each attempt gets its own window.
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
      Log::Warning(std::string("window: cannot open a window: ") + SDL_GetError());
      continue;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (context_) {
      es_ = es;
      break;
    }
    Log::Warning(std::string("window: no ") + (es ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + " context: " + SDL_GetError());
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (!context_) {
    EndGlDriverPreload();
    Log::Error("window: no usable OpenGL context");
    return;
  }
  SDL_GL_MakeCurrent(window_, context_);
  EndGlDriverPreload();  // the context holds the driver now
  PinGlDriver();
  if (o.fullscreen) {
    // Leaving fullscreen returns to the window asked for, centred.
    SDL_Rect bounds{0, 0, w, h};
    SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &bounds);
    windowed_ = {bounds.x + (bounds.w - w) / 2, bounds.y + (bounds.h - h) / 2, w, h};
    PlaceUnmanaged(true);
  }
  if (o.vsync && o.benchFrames <= 0) {
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);  // adaptive where offered
  } else {
    SDL_GL_SetSwapInterval(0);
  }
}

GlWindow::~GlWindow() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void GlWindow::DrawableSize(int& width, int& height) const {
  width = height = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &width, &height);
}

float GlWindow::Dpi() const {
  float ddpi = 0;
  if (window_ && SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) == 0 &&
      std::isfinite(ddpi) && ddpi > 10)
    return ddpi;
  // No figure from the display: assume 96 per point, scaled by the high-DPI factor.
  int ww = 0, wh = 0, dw = 0, dh = 0;
  if (window_) SDL_GetWindowSize(window_, &ww, &wh);
  DrawableSize(dw, dh);
  return ww > 0 && dw > 0 ? 96.0f * static_cast<float>(dw) / static_cast<float>(ww) : 96.0f;
}

void GlWindow::Swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

void GlWindow::SetFullscreen(bool on) {
  if (!window_ || on == Fullscreen()) return;
  if (on) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  }
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning(std::string("window: fullscreen toggle failed: ") + SDL_GetError());
    return;
  }
  PlaceUnmanaged(on);
}

void GlWindow::PlaceUnmanaged(bool fullscreen) {
  // A window manager carries fullscreen out (and back) itself.
  if (!UnmanagedX11Window(window_)) return;
  SDL_Rect place{windowed_.x, windowed_.y, windowed_.w, windowed_.h};
  if (fullscreen && SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &place) != 0) return;
  PlaceX11Window(window_, place);
}

bool GlWindow::Fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void GlWindow::UpdateScreen(World& world) const {
  int w = 0, h = 0;
  DrawableSize(w, h);
  if (w > 0 && h > 0) world.SetScreenSize(w, h);  // a minimised window reports 0: keep the last size
  world.GetScreen().dpi = Dpi();
}

int RunWindowed(World& world, const WindowOptions& options, const WindowHooks& hooks) {
  GlWindow window(options);
  if (!window.Ok()) return 1;
  Loop loop(world, options, hooks, window);
  Renderer* renderer = nullptr;
  int sceneBeforeFrame = world.CurrentScene();  // a deferred present shows the frame before
  auto present = [&] {
    window.Swap();
    if (hooks.framePresented) hooks.framePresented(world, renderer->IsSoftware() ? sceneBeforeFrame : world.CurrentScene());
  };
  renderer = Renderer::Install(world, present, [&] { loop.FrameDrawn(*renderer); });
  if (!renderer) return 1;
  window.UpdateScreen(world);

  const bool bench = options.benchFrames > 0;
  std::vector<double> frameMs;
  double drawCalls = 0, pictureDrawCalls = 0, triangles = 0;
  long long frames = 0;
  auto last = SteadyClock::now() - std::chrono::microseconds(16667);
  int result = 0;
  while (true) {
    auto start = SteadyClock::now();
    loop.UpdateCapture();
    loop.UpdateTextEntry();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) loop.Handle(ev);
    if (loop.quit || world.QuitRequested()) break;
    if (options.stopAfterFrames && frames >= *options.stopAfterFrames) break;
    if (hooks.beforeFrame) hooks.beforeFrame(world);
    float real = options.fixedDt ? static_cast<float>(*options.fixedDt) : std::chrono::duration<float>(start - last).count();
    last = start;
    // A screen standing still is not drawn again; a screenshot due this frame needs it drawn.
    if (!loop.timedScreenshotDone && !options.screenshotPath.empty() &&
        world.GetClock().SessionTime() + real >= options.screenshotAt - 1e-9)
      loop.redrawWanted = true;
    if (loop.redrawWanted) renderer->Redraw(), loop.redrawWanted = false;
    sceneBeforeFrame = world.CurrentScene();
    world.Frame(real);
    ++frames;
    if (bench && frames > options.benchWarmUpFrames) {
      frameMs.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
      drawCalls += renderer->DrawCallsLastFrame();
      pictureDrawCalls += renderer->PictureDrawCallsLastFrame();
      triangles += static_cast<double>(renderer->TrianglesLastFrame());
      if (static_cast<long long>(frameMs.size()) >= options.benchFrames) {
        nlohmann::json j{{"frames", static_cast<long long>(frameMs.size())},
                         {"medianMs", Percentile(frameMs, 0.5)},
                         {"p95Ms", Percentile(frameMs, 0.95)},
                         {"p99Ms", Percentile(frameMs, 0.99)},
                         {"drawCallsPerFrame", drawCalls / static_cast<double>(frames)},
                         {"interfaceDrawCallsPerFrame", pictureDrawCalls / static_cast<double>(frames)},
                         {"trianglesPerFrame", triangles / static_cast<double>(frames)},
                         {"sceneScale", renderer->CurrentSceneQuality().scale},
                         {"sceneryDetail", renderer->CurrentSceneQuality().sceneryDetail}};
        std::cout << j.dump() << std::endl;
        break;
      }
    }
    if (options.stopAfterSeconds && world.GetClock().SessionTime() >= *options.stopAfterSeconds - 1e-9) break;
    if (bench) continue;
    // Pace to the requested rate; vsync may already have used up the frame's
    // time. A frame that only waits for a scene to load starts at once.
    int rate = loop.focused ? world.GetClock().targetFrameRate : 10;
    if (rate > 0 && !world.SceneLoadPending()) {
      auto wake = start + std::chrono::microseconds(1000000 / std::min(rate, 1000));
      // A screen standing still shows nothing late, so it wakes for its next
      // timed call rather than at the frame pace: what it waits for starts on
      // time. The next frame's clock moves by the time since this one started;
      // a millisecond at least, so calls due every frame cannot spin the loop.
      const float scale = world.TimeScale();
      if (!renderer->DrewLastFrame() && scale > 0) {
        const double wait = (world.GetScheduler().NextDue() - world.GetClock().time) / scale;
        const std::chrono::duration<double> after(std::clamp(wait, 0.001, 1.0));
        wake = std::min(wake, start + std::chrono::duration_cast<SteadyClock::duration>(after));
      }
      std::this_thread::sleep_until(wake);
    }
  }
  if (loop.captured) SDL_SetRelativeMouseMode(SDL_FALSE);
  sceneBeforeFrame = world.CurrentScene();
  renderer->PresentPending();
  renderer->ReleaseGpu();
  return result;
}

}  // namespace eng
