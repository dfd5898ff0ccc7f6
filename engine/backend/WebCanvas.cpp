// The browser backend (emscripten): the page's canvas with a WebGL 2 context,
// the DOM's mouse, touch, wheel, key and visibility events, and a loop that
// the browser drives one animation frame at a time. It implements the
// windowed entry points of Window.h; the page (web/index.html) sizes the
// canvas's drawing buffer to its CSS size times the capped pixel ratio.
//
// RunWindowed hands the loop to the browser and returns kLoopInPage; when
// the run ends it calls WindowHooks::finished with the status. It returns
// rather than leaving its caller's stack by a throw: with the browser's
// exception instructions such a throw would run the destructors on the way.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/backend/GlDriverPreload.h"
#include "engine/backend/PageKeys.h"
#include "engine/backend/Screenshot.h"
#include "engine/backend/Window.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTextField.h"

namespace eng {
namespace {

constexpr const char* kCanvas = "#canvas";

// The time of the animation frame being run, ms: the document timeline's
// time, which inside an animation frame callback is that frame's (the time
// requestAnimationFrame hands its callbacks, on the display's refresh).
EM_JS(double, AnimationFrameTime, (), {
  const t = document.timeline ? document.timeline.currentTime : null;
  return typeof t === "number" ? t : performance.now();
});

MouseButton MapButton(unsigned short b) {
  switch (b) {
    case 0: return MouseButton::Left;
    case 1: return MouseButton::Middle;
    case 2: return MouseButton::Right;
    default: return MouseButton::Other;
  }
}

// One run in the page: the event translation and the loop's state. Lives
// for the page's life (the browser calls into it after RunWindowed's caller
// has been left).
struct WebLoop {
  World& world;
  WindowOptions options;
  WindowHooks hooks;
  Renderer* renderer = nullptr;
  int drawW = 0, drawH = 0;        // the canvas's drawing buffer, pixels
  double cssW = 1, cssH = 1;       // the canvas on the page, CSS pixels
  double last = 0;                 // emscripten_get_now() at the previous frame, ms
  double lastShown = -1;           // AnimationFrameTime() at the previous frame; -1: none to measure from
  bool visible = true;
  bool mouseTouch = false;          // left button held: touch 0 is down
  bool captured = false;            // the pointer is locked to the canvas
  std::map<long, int> fingers;      // DOM touch identifier -> touch id (1, 2, ...)
  std::set<eng::Key> held;
  std::optional<Rect> typingArea;   // where the page's text input is up, CSS pixels; none: it is down
  std::string pageText;             // the field's text as the page's input was last given it
  bool timedScreenshotDone = false;
  bool ended = false;
  long long frames = 0;             // frames run
  unsigned long long saves = 0;     // the store's saves already copied to lasting storage

  WebLoop(World& w, const WindowOptions& o, const WindowHooks& h) : world(w), options(o), hooks(h) {}

  void Emit(const InputEvent& e) {
    if (hooks.onInput) hooks.onInput(e);
  }

  // Reads the canvas's sizes; a changed buffer lays the screen out anew.
  void UpdateScreen() {
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(kCanvas, &w, &h);
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    if (cssW <= 0 || cssH <= 0) cssW = std::max(w, 1), cssH = std::max(h, 1);
    if (w <= 0 || h <= 0) return;
    const bool changed = w != drawW || h != drawH;
    drawW = w, drawH = h;
    world.GetScreen().dpi = static_cast<float>(96.0 * w / cssW);
    if (changed) {
      world.SetScreenSize(w, h);
      if (renderer) renderer->Redraw();
    }
  }

  // A point on the canvas in CSS pixels from the top-left, as the game's
  // screen pixels (origin bottom-left).
  Vec2 CanvasPixels(double x, double y) const {
    const double sx = drawW / cssW, sy = drawH / cssH;
    return world.GetScreen().FromWindow(
        {static_cast<float>(x * sx), static_cast<float>(drawH - y * sy)});
  }

  InputEvent Base(InputEventKind kind, bool shift, bool ctrl, bool alt) const {
    InputEvent e;
    e.kind = kind;
    e.shift = shift, e.ctrl = ctrl, e.alt = alt;
    return e;
  }

  // Asks for pointer lock or leaves it as the game wants. The browser grants
  // a lock only inside a user gesture, so a request waits for the next click.
  void UpdateCapture() {
    const bool want = visible && hooks.capturePointer && hooks.capturePointer();
    if (want == captured) return;
    if (want) {
      if (mouseTouch) world.GetInput().PointerCancel(0), mouseTouch = false;  // the mouse stops being a finger
      emscripten_request_pointerlock(kCanvas, 1);
    } else {
      emscripten_exit_pointerlock();
    }
    EmscriptenPointerlockChangeEvent status{};
    if (emscripten_get_pointerlock_status(&status) == EMSCRIPTEN_RESULT_SUCCESS) captured = status.isActive;
  }

  void SetVisible(bool on) {
    if (on == visible) return;
    lastShown = -1;  // the time hidden is no frame's
    visible = on;
    if (!on) {
      if (mouseTouch) world.GetInput().PointerCancel(0), mouseTouch = false;
      for (auto& [f, id] : fingers) world.GetInput().PointerCancel(id);
      fingers.clear();
      for (eng::Key k : held) {
        InputEvent e = Base(InputEventKind::KeyUp, false, false, false);
        e.key = k;
        Emit(e);
      }
      held.clear();
    }
    if (hooks.onMute) hooks.onMute(!on);
    world.SetApplicationPaused(!on);
  }

  // Text entry follows the focused text field: the page puts a real (but
  // unseen) input element over the field, holding the field's text, and
  // focuses it, so that a phone shows its keyboard. Each change there comes
  // back as characters taken off the end (holdout_erase) and typed on
  // (holdout_type), as the desktop's keys and text input would; the input
  // is then given the field's text again (the field may refuse some).
  void UpdateTextEntry() {
    std::optional<Rect> area;
    if (world.TextEntry() && visible && !ended) {
      // The field's box, screen pixels from the game screen's top-left, as
      // CSS pixels from the canvas's top-left (a field laid out nowhere gets
      // a corner: the keys still reach it).
      const Rect box = UiSystem::Of(world).TextEntryArea().value_or(Rect{0, 0, 1, 1});
      const Screen& screen = world.GetScreen();
      const double top = screen.windowHeight - screen.bottom - screen.height;
      const double css = drawW > 0 ? cssW / drawW : 1;
      area = Rect{static_cast<float>((box.x + screen.left) * css), static_cast<float>((box.y + top) * css),
                  static_cast<float>(box.width * css), static_cast<float>(box.height * css)};
    }
    const auto same = [](const Rect& a, const Rect& b) {
      return std::abs(a.x - b.x) < 0.5f && std::abs(a.y - b.y) < 0.5f && std::abs(a.width - b.width) < 0.5f && std::abs(a.height - b.height) < 0.5f;
    };
    if (area.has_value() == typingArea.has_value() && (!area || same(*area, *typingArea))) {
      if (area) ShowFieldText();
      return;
    }
    typingArea = area;
    pageText = FieldText();
    const Rect r = area.value_or(Rect{});
    EM_ASM({ if (Module.textEntry) Module.textEntry($0, $1, $2, $3, $4, UTF8ToString($5)); }, area ? 1 : 0, r.x, r.y,
           r.width, r.height, pageText.c_str());
  }

  std::string FieldText() {
    const UiTextField* field = UiTextField::FocusedIn(world);
    return field ? field->text : std::string();
  }

  // The page's input gets the field's text where it holds another (or, with
  // `always`, where it may).
  void ShowFieldText(bool always = false) {
    std::string now = FieldText();
    if (now == pageText && !always) return;
    pageText = std::move(now);
    EM_ASM({ if (Module.fieldText) Module.fieldText(UTF8ToString($0)); }, pageText.c_str());
  }

  // A character typed on at the end of the page's input.
  void Type(char32_t c) {
    if (ended || !typingArea) return;
    InputEvent e = Base(InputEventKind::Text, false, false, false);
    AppendUtf8(e.text, c);
    Emit(e);
  }

  // A character taken off the end of the page's input.
  void Erase() {
    if (ended || !typingArea) return;
    for (InputEventKind kind : {InputEventKind::KeyDown, InputEventKind::KeyUp}) {
      InputEvent e = Base(kind, false, false, false);
      e.key = Key::Backspace;
      Emit(e);
    }
  }

  // One change of the page's input has come in: the input gets the field's text back.
  void Typed() {
    if (ended || !typingArea) return;
    ShowFieldText(true);
  }

  // The page's input lost the focus by itself (another element took it):
  // the field gives it up too, and a tap on the field brings both back.
  void TypingLeft() {
    if (ended || !typingArea) return;
    if (UiTextField* field = UiTextField::FocusedIn(world)) field->Blur();
  }

  bool KeyPress(int type, const EmscriptenKeyboardEvent& ev) {
    if (ended) return false;  // the page's end card has the keys
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    // An input method's keys work on its composition, whose text reaches the field as the input changes.
    if (typingArea && ComposingKey(ev.keyCode, ev.key)) return false;
    eng::Key key = PageKey(ev.code, ev.key);
    if (key == eng::Key::Unknown || key == eng::Key::F5 || key == eng::Key::F11 || key == eng::Key::F12) return false;  // the browser's
    // While typing, a character or Backspace is the input's to carry out;
    // the change it makes reaches the field.
    const bool inputs = typingArea && ReachesPageInput(key);
    if (inputs && down) return false;
    if (down && !ev.repeat && key == eng::Key::Escape) world.GetInput().PressBack();
    if (down) held.insert(key);
    else held.erase(key);
    InputEvent e = Base(down ? InputEventKind::KeyDown : InputEventKind::KeyUp, ev.shiftKey, ev.ctrlKey, ev.altKey);
    e.key = key;
    e.repeat = ev.repeat;
    Emit(e);
    return !inputs;
  }

  bool Mouse(int type, const EmscriptenMouseEvent& ev) {
    if (ended) return false;
    Input& input = world.GetInput();
    const Vec2 p = CanvasPixels(ev.targetX, ev.targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      if (mouseTouch) input.PointerMove(0, p);
      InputEvent e = Base(InputEventKind::MouseMove, ev.shiftKey, ev.ctrlKey, ev.altKey);
      e.position = p;
      e.captured = captured;
      const float scale = static_cast<float>(drawW / cssW);  // CSS pixels to drawable pixels
      e.motion = {static_cast<float>(ev.movementX) * scale, static_cast<float>(ev.movementY) * scale};
      Emit(e);
      return false;
    }
    const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    const MouseButton b = MapButton(ev.button);
    if (b == MouseButton::Left && !captured) {
      if (down && !mouseTouch) input.PointerDown(0, p), mouseTouch = true;
      else if (!down && mouseTouch) input.PointerUp(0, p), mouseTouch = false;
    }
    InputEvent e = Base(down ? InputEventKind::MouseDown : InputEventKind::MouseUp, ev.shiftKey, ev.ctrlKey, ev.altKey);
    e.button = b;
    e.position = p;
    e.captured = captured;
    Emit(e);
    return true;
  }

  bool Wheel(const EmscriptenWheelEvent& ev) {
    double dy = ev.deltaY;
    switch (ev.deltaMode) {
      case DOM_DELTA_PIXEL: dy /= 100; break;
      case DOM_DELTA_LINE: dy /= 3; break;
      default: break;
    }
    if (!std::isfinite(dy)) return true;
    InputEvent e = Base(InputEventKind::Wheel, ev.mouse.shiftKey, ev.mouse.ctrlKey, ev.mouse.altKey);
    e.wheel = static_cast<float>(-dy);  // the DOM's positive is towards the user
    e.captured = captured;
    e.position = CanvasPixels(ev.mouse.targetX, ev.mouse.targetY);
    Emit(e);
    return true;
  }

  bool Touch(int type, const EmscriptenTouchEvent& ev) {
    Input& input = world.GetInput();
    for (int i = 0; i < ev.numTouches; ++i) {
      const EmscriptenTouchPoint& t = ev.touches[i];
      if (!t.isChanged) continue;
      const Vec2 p = CanvasPixels(t.targetX, t.targetY);
      auto it = fingers.find(t.identifier);
      if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
        if (it != fingers.end()) continue;
        int id = 1;
        while (std::any_of(fingers.begin(), fingers.end(), [id](auto& kv) { return kv.second == id; })) ++id;
        fingers[t.identifier] = id;
        input.PointerDown(id, p);
      } else if (it == fingers.end()) {
        continue;
      } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
        input.PointerMove(it->second, p);
      } else {
        if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) input.PointerCancel(it->second);
        else input.PointerUp(it->second, p);
        fingers.erase(it);
      }
    }
    return true;  // no emulated mouse events, no scrolling or zooming of the page
  }

  void FrameDrawn() {
    if (!timedScreenshotDone && !options.screenshotPath.empty() &&
        world.GetClock().SessionTime() >= options.screenshotAt - 1e-9) {
      timedScreenshotDone = true;
      if (WritePng(options.screenshotPath, renderer->ReadPixels(drawW, drawH)))
        Log::Info("screenshot written to " + options.screenshotPath);
    }
  }

  void End(int status) {
    if (ended) return;
    ended = true;
    emscripten_cancel_main_loop();
    const bool quit = world.QuitRequested();
    if (quit) {
      // The player quit: the page stays, so it says the game is over rather
      // than leave the last frame standing. Everything goes to lasting
      // storage first, saved since the last copy or not.
      saves = world.Store().Saves();
      EM_ASM({ if (Module.persistData) Module.persistData(); });
      if (hooks.onMute) hooks.onMute(true);
    } else {
      PersistSaves();
    }
    UpdateTextEntry();  // puts the page's input away
    if (captured) emscripten_exit_pointerlock();
    renderer->PresentPending();
    if (hooks.finished) hooks.finished(status);
    if (quit) EM_ASM({ if (Module.showEnd) Module.showEnd(); });
  }

  void Frame() {
    if (ended) return;
    UpdateCapture();
    UpdateScreen();
    UpdateTextEntry();
    if (world.QuitRequested()) return End(0);
    if (options.stopAfterFrames && frames >= *options.stopAfterFrames) return End(0);
    if (hooks.beforeFrame) hooks.beforeFrame(world);
    // WebGL draws in the GPU process after this callback has returned, so the
    // automatic quality counts the interval between the frames shown, which
    // waits on that drawing, rather than this callback's own time.
    const double shown = AnimationFrameTime();
    renderer->FrameShownAfter(lastShown >= 0 ? shown - lastShown : std::numeric_limits<double>::quiet_NaN());
    lastShown = shown;
    const double now = emscripten_get_now();
    const float real = options.fixedDt ? static_cast<float>(*options.fixedDt) : static_cast<float>((now - last) / 1000.0);
    last = now;
    const int scene = world.CurrentScene();
    world.Frame(real);
    ++frames;
    PersistSaves();
    // The browser shows the frame when this callback returns.
    if (hooks.framePresented) hooks.framePresented(world, scene);
    if (options.stopAfterSeconds && world.GetClock().SessionTime() >= *options.stopAfterSeconds - 1e-9) End(0);
  }

  // The data folder lives in memory; the page copies it to the browser's
  // lasting storage (web/index.html) after each save of the store.
  void PersistSaves() {
    const unsigned long long now = world.Store().Saves();
    if (now == saves) return;
    saves = now;
    EM_ASM({ if (Module.persistData) Module.persistData(); });
  }
};

WebLoop* theLoop = nullptr;

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* ev, void*) { return theLoop->KeyPress(type, *ev); }
EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* ev, void*) { return theLoop->Mouse(type, *ev); }
EM_BOOL OnWheel(int, const EmscriptenWheelEvent* ev, void*) { return theLoop->Wheel(*ev); }
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* ev, void*) { return theLoop->Touch(type, *ev); }
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* ev, void*) {
  theLoop->SetVisible(!ev->hidden);
  return false;
}
EM_BOOL OnPointerLock(int, const EmscriptenPointerlockChangeEvent* ev, void*) {
  theLoop->captured = ev->isActive;
  return false;
}
void OnFrame(void*) { theLoop->Frame(); }

}  // namespace

// The page's history: the phone's back gesture and the browser's back button
// come here (web/index.html) rather than leaving the page.
extern "C" EMSCRIPTEN_KEEPALIVE void holdout_press_back() {
  if (theLoop && !theLoop->ended) theLoop->world.GetInput().PressBack();
}

// The page's text input (web/index.html): a character typed on, one taken
// off, the end of a change, and the input losing the focus.
extern "C" EMSCRIPTEN_KEEPALIVE void holdout_type(unsigned codePoint) {
  if (theLoop) theLoop->Type(static_cast<char32_t>(codePoint));
}
extern "C" EMSCRIPTEN_KEEPALIVE void holdout_erase() {
  if (theLoop) theLoop->Erase();
}
extern "C" EMSCRIPTEN_KEEPALIVE void holdout_typed() {
  if (theLoop) theLoop->Typed();
}
extern "C" EMSCRIPTEN_KEEPALIVE void holdout_typing_left() {
  if (theLoop) theLoop->TypingLeft();
}

// The browser loads WebGL itself: nothing to preload.
void StartGlDriverPreload() {}
void JoinGlDriverPreload() {}
void EndGlDriverPreload() {}

bool VideoAvailable() { return true; }
bool VideoReachesScreen() { return true; }

int RunWindowed(World& world, const WindowOptions& options, const WindowHooks& hooks) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = false;
  attributes.depth = true;
  attributes.antialias = false;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
  if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
    Log::Error("window: this browser gives no WebGL 2 context");
    return 1;
  }
  theLoop = new WebLoop(world, options, hooks);  // lives as long as the page
  WebLoop& loop = *theLoop;
  // The browser composites the canvas after each frame callback: nothing to swap.
  loop.renderer = Renderer::Install(world, [] {}, [&loop] { loop.FrameDrawn(); });
  if (!loop.renderer) return 1;
  loop.UpdateScreen();

  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnKey);
  emscripten_set_mousedown_callback(kCanvas, nullptr, true, OnMouse);
  // Moves and releases outside the canvas still belong to a drag begun on it.
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, OnMouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, OnMouse);
  emscripten_set_wheel_callback(kCanvas, nullptr, true, OnWheel);
  emscripten_set_touchstart_callback(kCanvas, nullptr, true, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, true, OnTouch);
  emscripten_set_touchend_callback(kCanvas, nullptr, true, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, true, OnTouch);
  emscripten_set_visibilitychange_callback(nullptr, true, OnVisibility);
  emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, OnPointerLock);

  loop.last = emscripten_get_now() - 1000.0 / 60.0;
  // One frame per animation frame, from the browser's event loop.
  emscripten_set_main_loop_arg(OnFrame, nullptr, 0, 0);
  return kLoopInPage;
}

}  // namespace eng
