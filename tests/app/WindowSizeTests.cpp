// The game scene in a real window whose size changes: F11 into fullscreen
// and back, fullscreen at start, a resize. After each change the window on
// the display, the screen the world draws for, the canvas's layout and the
// mouse's mapping must all agree on the new size. Needs an X display
// (the e2e suite runs it on a 1280x1024 Xvfb screen with no window manager,
// with HOLDOUT_REQUIRE_DISPLAY=1, which makes a missing display a failure
// instead of a skip).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Manager.h"
#include "content/Content.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backend/Window.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "support/GameFixture.h"

// Last: Xlib's macros (which SDL_syswm.h brings too) would otherwise reach the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

using namespace holdout;

namespace {

// The window's size as the X server has it: what the player sees, whatever SDL believes.
bool NativeSize(SDL_Window* window, int& width, int& height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

enum class Change { Stay, ToggleFullscreen, Resize };
enum class Click { Nothing, Pause, Resume };

// One state of the window: the change that leads to it, the size it must
// come to (0: the display's), and the button clicked there with the panel
// that click must bring up or take away.
struct State {
  Change change;
  int width, height;
  Click click;
};

// What was seen in a state once its size had settled.
struct Seen {
  bool settled = false;
  int windowW = 0, windowH = 0, nativeW = -1, nativeH = -1;
  int screenW = 0, screenH = 0;  // the game's screen in the window (a band of a window narrower than 4:3)
  float canvasW = 0, canvasH = 0;
  glm::vec4 button{-1};       // the state's button (the pause button unless it clicks another), canvas units
  bool buttonInside = false;  // that button's box lies on the screen
  bool clickWorked = false;
};

class WindowSize : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    if (!eng::VideoAvailable() || std::string(SDL_GetCurrentVideoDriver()) != "x11") {
      if (std::getenv("HOLDOUT_REQUIRE_DISPLAY")) FAIL() << "no X display for SDL video";
      GTEST_SKIP() << "no X display for SDL video";
    }
    eng::AudioSystem::DisableDevice();
  }

  // Box of the named object in screen pixels: x0, y0, x1, y1 (origin bottom-left).
  glm::vec4 PixelBox(const char* name) {
    eng::Object* o = world.FindByName(name);
    eng::UiRect* box = o && o->ActiveInHierarchy() ? o->Get<eng::UiRect>() : nullptr;
    if (!box) return glm::vec4(-1);
    const float perPixel = eng::UiSystem::Of(world).UnitsPerPixel();
    const glm::vec3 a = box->ToCanvas() * glm::vec3(0, 0, 1), b = box->ToCanvas() * glm::vec3(box->LayoutSize(), 1);
    return glm::vec4(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)) / perPixel;
  }

  bool Showing(const std::string& panel) {
    auto panels = eng::UiSystem::Of(world).VisiblePanels();
    return std::find(panels.begin(), panels.end(), panel) != panels.end();
  }

  // Runs the game scene in a window through `states`; the first is the start.
  std::vector<Seen> Run(bool startFullscreen, const std::vector<State>& states) {
    content::RegisterScenes(world);
    content::StartAt(world, Manager::SCENE_GAME);
    Step(2);
    eng::WindowOptions options;
    options.width = 800;
    options.height = 600;
    options.fullscreen = startFullscreen;
    options.vsync = false;
    std::vector<Seen> seen(states.size());
    size_t current = 0;
    int framesIn = 0, stable = 0, clickFrame = -1;
    bool checked = false;
    eng::WindowHooks hooks;
    hooks.beforeFrame = [&](eng::World& w) {
      SDL_Window* window = SDL_GL_GetCurrentWindow();
      const State& state = states[current];
      Seen& s = seen[current];
      ++framesIn;
      if (framesIn == 1 && state.change != Change::Stay) {
        if (state.change == Change::ToggleFullscreen) {
          SDL_Event key{};
          key.type = SDL_KEYDOWN;
          key.key.keysym.sym = SDLK_F11;
          key.key.state = SDL_PRESSED;
          SDL_PushEvent(&key);
        } else {
          SDL_SetWindowSize(window, state.width, state.height);
        }
        return;
      }
      int wantW = state.width, wantH = state.height;
      if (wantW == 0) {
        SDL_Rect bounds{};
        SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds);
        wantW = bounds.w, wantH = bounds.h;
      }
      const eng::Screen& screen = w.GetScreen();
      auto next = [&] {
        framesIn = stable = 0;
        clickFrame = -1;
        checked = false;
        if (++current == states.size()) w.RequestQuit();
      };
      if (!checked) {
        stable = screen.windowWidth == wantW && screen.windowHeight == wantH ? stable + 1 : 0;
        if (stable < 5) {
          if (framesIn > 300) next();  // never came to the size: not settled
          return;
        }
        // Settled: what the player sees against what the world lays out.
        checked = true;
        s.settled = true;
        s.windowW = screen.windowWidth, s.windowH = screen.windowHeight;
        s.screenW = screen.width, s.screenH = screen.height;
        NativeSize(window, s.nativeW, s.nativeH);
        const float perPixel = eng::UiSystem::Of(w).UnitsPerPixel();
        s.canvasW = static_cast<float>(screen.width) * perPixel, s.canvasH = static_cast<float>(screen.height) * perPixel;
        const glm::vec4 b = PixelBox(state.click == Click::Resume ? "Resume" : "PauseButton");
        s.button = b * perPixel;
        s.buttonInside = b.x >= 0 && b.y >= 0 && b.z <= static_cast<float>(screen.width) &&
                         b.w <= static_cast<float>(screen.height) && b.z > b.x;
        if (state.click == Click::Nothing) return next();
        // A click at the button's centre, in window points from the top-left.
        int pointsW = 1, pointsH = 1;
        SDL_GetWindowSize(window, &pointsW, &pointsH);
        const float toPoints = static_cast<float>(pointsW) / static_cast<float>(screen.windowWidth);
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = static_cast<int>((static_cast<float>(screen.left) + (b.x + b.z) * 0.5f) * toPoints);
        e.button.y = static_cast<int>(
            (static_cast<float>(screen.windowHeight - screen.bottom) - (b.y + b.w) * 0.5f) * toPoints);
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        clickFrame = framesIn;
        return;
      }
      s.clickWorked = state.click == Click::Pause ? Showing("Pause") : !Showing("Pause");
      if (s.clickWorked || framesIn - clickFrame > 60) next();
    };
    EXPECT_EQ(eng::RunWindowed(world, options, hooks), 0);
    return seen;
  }

  // Every settled state: the window on the display is the size the world
  // draws for, the canvas matches its height with the pause button in the
  // top-right corner (the pause panel's resume button centred), and the
  // click reached the button under the pointer.
  void Expect(const std::vector<State>& states, const std::vector<Seen>& seen) {
    ASSERT_EQ(seen.size(), states.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      const Seen& s = seen[i];
      SCOPED_TRACE("state " + std::to_string(i));
      ASSERT_TRUE(s.settled) << "the screen never came to the state's size";
      if (states[i].width > 0) {
        EXPECT_EQ(s.windowW, states[i].width);
        EXPECT_EQ(s.windowH, states[i].height);
      }
      EXPECT_EQ(s.nativeW, s.windowW) << "the window on the display is not the size laid out for";
      EXPECT_EQ(s.nativeH, s.windowH) << "the window on the display is not the size laid out for";
      eng::Screen fitted;
      fitted.Fit(s.windowW, s.windowH);
      EXPECT_EQ(s.screenW, fitted.width) << "the game's screen is the window's, or its band";
      EXPECT_EQ(s.screenH, fitted.height) << "the game's screen is the window's, or its band";
      EXPECT_NEAR(s.canvasH, 720, 0.01f);
      EXPECT_NEAR(s.canvasW, 720.0f * static_cast<float>(s.screenW) / static_cast<float>(s.screenH), 0.01f);
      EXPECT_TRUE(s.buttonInside) << "the button is off the screen";
      if (states[i].click == Click::Resume) {
        EXPECT_NEAR((s.button.x + s.button.z) * 0.5f, s.canvasW * 0.5f, 0.5f) << "the resume button is centred";
      } else {
        EXPECT_NEAR(s.button.z, s.canvasW - 20, 0.5f) << "the pause button keeps its place at the right edge";
        EXPECT_NEAR(s.button.w, s.canvasH - 16, 0.5f) << "the pause button keeps its place at the top edge";
      }
      if (states[i].click != Click::Nothing) {
        EXPECT_TRUE(s.clickWorked) << "a click on the button did not press it";
      }
    }
  }
};

TEST_F(WindowSize, F11IntoFullscreenAndBackThenAResizeLayTheScreenOutAnew) {
  const std::vector<State> states = {{Change::Stay, 800, 600, Click::Nothing},
                                     {Change::ToggleFullscreen, 0, 0, Click::Pause},
                                     {Change::ToggleFullscreen, 800, 600, Click::Resume},
                                     {Change::Resize, 1000, 500, Click::Pause}};
  Expect(states, Run(false, states));
}

TEST_F(WindowSize, FullscreenAtStartThenF11ToTheWindowAskedFor) {
  const std::vector<State> states = {{Change::Stay, 0, 0, Click::Pause},
                                     {Change::ToggleFullscreen, 800, 600, Click::Resume}};
  Expect(states, Run(true, states));
}

}  // namespace
