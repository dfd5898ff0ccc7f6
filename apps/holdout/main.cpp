// holdout: parses the command line, sets up the world and runs the loop.
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <iostream>
#include <nlohmann/json.hpp>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/heap.h>
#endif

#include "Autoplay.h"
#include "engine/backend/Gamepad.h"
#include "InputSession.h"
#include "LayoutDump.h"
#include "engine/backend/LinkOpener.h"
#include "engine/backend/GlDriverPreload.h"
#include "engine/backend/Window.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Resources.h"
#include "engine/ui/UiSystem.h"
#include "Options.h"
#include "engine/audio/AudioSystem.h"
#include "app/Manager.h"
#include "app/PlayerSettings.h"
#include "platform/playername.h"
#include "services/ManagerServices.h"
#include "content/Content.h"
#include "content/sounds/Sounds.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/SqliteStore.h"
#include "gameplay/GameLogic.h"
#include "gameplay/Spawner.h"
#include "player/FPSController.h"
#include "ui/game/GUIGameLogic.h"
#include "ui/game/StateButton.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"
#include "sdk/OfflineServices.h"
#include "sdk/net/OnlineLink.h"

namespace {

// Resident memory now, in megabytes (0 where /proc is missing). In the
// browser: the page's heap, which only grows, so it is also the peak.
double ResidentMB() {
#ifdef __EMSCRIPTEN__
  return static_cast<double>(emscripten_get_heap_size()) / (1024.0 * 1024.0);
#endif
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakResidentMB() {
#ifdef __EMSCRIPTEN__
  return ResidentMB();
#endif
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// `wallMicros` and `maxFrameMicros` are of the frames after the first
// `warmUp` (none by default) of all `frames`.
nlohmann::json Summary(eng::World& world, long long frames, double wallMicros, double maxFrameMicros,
                       long long warmUp = 0) {
  nlohmann::json s;
  s["scene"] = world.CurrentScene();
  s["frames"] = frames;
  s["gameTime"] = world.GetClock().time;
  s["timeScale"] = world.TimeScale();
  s["usPerFrame"] = frames > warmUp ? wallMicros / static_cast<double>(frames - warmUp) : 0.0;
  s["maxFrameUs"] = maxFrameMicros;
  s["residentMB"] = ResidentMB();
  s["peakResidentMB"] = PeakResidentMB();
  s["panels"] = eng::UiSystem::Of(world).VisiblePanels();
  auto* manager = world.FindFirst<holdout::Manager>();
  s["paused"] = manager && manager->isGamePaused;
  if (manager) s["bestScore"] = manager->bestScore;  // the best kill count, as saved
  // What the 3D view was last drawn with, and whether the automatic quality chose it.
  if (auto* renderer = world.GetModule<eng::Renderer>()) {
    const eng::SceneQuality q = renderer->CurrentSceneQuality();
    s["quality"] = {{"auto", renderer->AutoQuality()}, {"scale", q.scale}, {"sceneryDetail", q.sceneryDetail}};
  }
  if (auto* links = world.GetModule<eng::LinkOpener>(); links && !links->Requested().empty()) s["links"] = links->Requested();
  if (auto* logic = world.FindFirst<holdout::GameLogic>()) {
    s["wave"] = logic->numWave;
    s["kills"] = logic->numKills;
    s["score"] = logic->totalScore;
    s["zombiesAlive"] = logic->getZombiesLeft();
    s["playerAlive"] = logic->isAlive;
    if (holdout::Gun* gun = logic->GetGunHandle() ? logic->GetGunHandle()->CurrentGun.Get() : nullptr) s["shots"] = gun->shotsFired;
  }
  // The player's view: yaw clockwise from +z (north) seen from above, pitch up from level, degrees.
  if (eng::Object* player = world.FindByTag(holdout::Manager::TAG_PLAYER))
    if (auto* aim = player->Get<holdout::FPSController>(); aim && aim->FPSCamera) {
      const eng::Vec3 forward = aim->FPSCamera->Owner().Forward();
      s["yaw"] = glm::degrees(std::atan2(forward.x, forward.z));
      s["pitch"] = glm::degrees(std::asin(std::clamp(forward.y, -1.0f, 1.0f)));
    }
  if (auto* screen = world.FindFirst<holdout::GUIGameLogic>()) {
    s["continued"] = screen->ContinueDisabled();  // this game is the play-through's one continue
    holdout::StateButton* button = screen->btContinue.Get();
    s["continueShown"] = button && button->Owner().ActiveInHierarchy();
  }
  return s;
}

// --dump-layout: the screen's elements next to the summary; false (logged) when it cannot be written.
bool DumpLayout(eng::World& world, const app::Options& o) {
  if (o.dumpLayout.empty()) return true;
  std::string error;
  if (app::WriteLayoutDump(world, o.dumpLayout, error)) return true;
  std::fprintf(stderr, "holdout: %s\n", error.c_str());
  return false;
}

int RunHeadless(eng::World& world, const app::Options& o, app::InputSession& input) {
  const float dt = static_cast<float>(o.dt);
  long long frames = 0;
  double wallMicros = 0, maxFrameMicros = 0, warmUpMicros = 0;
  std::optional<app::Autoplayer> autoplayer;
  if (o.autoplay) autoplayer.emplace(o.seed);
  double residentAtMinute = -1;  // memory after the first game minute, to show it does not grow
  while (!world.QuitRequested()) {
    if (residentAtMinute < 0 && world.GetClock().time >= 60) residentAtMinute = ResidentMB();
    if (o.frames && frames >= *o.frames) break;
    if (o.seconds && world.GetClock().SessionTime() >= *o.seconds - 1e-9) break;
    input.BeforeFrame(world);
    if (autoplayer) autoplayer->BeforeFrame(world);
    world.Frame(dt);
    // The warm-up frames (first runs of code, caches filling; in the browser
    // the engine compiling it) are kept apart from the steady frames' figures.
    if (frames < o.benchWarmUpFrames) {
      warmUpMicros += world.LastFrameMicros();
    } else {
      wallMicros += world.LastFrameMicros();
      maxFrameMicros = std::max(maxFrameMicros, world.LastFrameMicros());
    }
    ++frames;
  }
  input.Finish(world);
  const long long warmUp = std::min<long long>(frames, o.benchWarmUpFrames);
  nlohmann::json summary = Summary(world, frames, wallMicros, maxFrameMicros, warmUp);
  if (o.benchWarmUpFrames > 0) {
    summary["warmUpFrames"] = warmUp;
    summary["warmUpUs"] = warmUpMicros;
  }
  if (residentAtMinute >= 0) summary["residentAfterFirstMinuteMB"] = residentAtMinute;
  std::cout << summary.dump() << std::endl;
  return DumpLayout(world, o) ? 0 : 2;
}

// How to play when no window can be shown.
constexpr const char* kHeadlessHint = "to play without a window: ./holdout.sh play --headless --autoplay --seconds 60";

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// A window needs a display to be seen on. Without one SDL may still start a
// console or off-screen driver and play to nobody, so unless a video driver
// was asked for by name, no display means no window.
bool DisplayFound() {
#ifdef __EMSCRIPTEN__
  return true;  // the page's canvas
#endif
  return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY") || EnvironmentSet("SDL_VIDEODRIVER");
}

// The displays named in the environment, as "DISPLAY=:1 and WAYLAND_DISPLAY=wayland-0".
std::string NamedDisplays() {
  std::string out;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (EnvironmentSet(name)) out += (out.empty() ? "" : " and ") + std::string(name) + "=" + std::getenv(name);
  return out;
}

// What the frame hooks keep from one frame to the next.
struct WindowRun {
  std::optional<app::Autoplayer> autoplayer;
  long long frames = 0;
  double wallMicros = 0, maxFrameMicros = 0;
  eng::Gamepads pads;
  int shownScene = -1;  // the scene whose frame was shown last
};

// In the page the browser calls each frame after main has returned
// (eng::kLoopInPage), so what the frames use is made to last the page's life.
template <class T>
T& ForTheRun(std::optional<T>& local) {
#ifdef __EMSCRIPTEN__
  (void)local;
  return *new T();
#else
  return local.emplace();
#endif
}

int RunWindow(eng::World& world, const app::Options& o, const std::filesystem::path& data, app::InputSession& input) {
  eng::LinkOpener::Of(world).SetLaunching(true);
  eng::WindowOptions w;
  w.width = o.width;
  w.height = o.height;
  w.fullscreen = o.fullscreen;
  w.screenshotPath = o.screenshotPath;
  w.screenshotAt = o.screenshotAt;
  w.screenshotFolder = data;
  w.benchFrames = o.benchFrames;
  w.benchWarmUpFrames = o.benchWarmUpFrames;
  w.stopAfterSeconds = o.seconds;
  w.stopAfterFrames = o.frames;
  if (o.dtGiven) w.fixedDt = o.dt;
  std::optional<WindowRun> local;
  WindowRun& run = ForTheRun(local);
  if (o.autoplay) run.autoplayer.emplace(o.seed);
  eng::WindowHooks hooks;
  hooks.onInput = [&](const eng::InputEvent& e) { input.Raw(world, e); };
  hooks.onMute = [&](bool muted) { eng::AudioSystem::Of(world).SetMuted(muted); };
  hooks.capturePointer = [&] { return input.Controls().WantsPointer(world); };
  hooks.framePresented = [&](eng::World&, int scene) {
    // Start-up figures (bench/start_up.sh): the wall clock when each scene's first frame reached the display.
    if (scene == run.shownScene) return;
    run.shownScene = scene;
    char line[96];
    std::snprintf(line, sizeof line, "first frame of scene %d on screen at %.6f", scene,
                  std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    eng::Log::Info(line);
  };
  hooks.beforeFrame = [&](eng::World& w) {
    // The first scene was built before the window's renderer existed.
    if (run.frames == 0) holdout::PlayerSettings::ApplyQuality();
    if (run.frames > 0)
      run.wallMicros += w.LastFrameMicros(), run.maxFrameMicros = std::max(run.maxFrameMicros, w.LastFrameMicros());
    ++run.frames;
    input.BeforeFrame(w);
    if (!run.autoplayer) input.Pad(w, run.pads.Poll());
    if (run.autoplayer) run.autoplayer->BeforeFrame(w);
  };
  auto finish = [&](int status) {
    input.Finish(world);
    if (status == 0 && o.benchFrames == 0 && (o.seconds || o.frames)) {
      const std::string summary = Summary(world, run.frames, run.wallMicros, run.maxFrameMicros).dump();
      std::cout << summary << std::endl;
#ifdef __EMSCRIPTEN__
      // The page shows it too (web/index.html), where tests read it.
      EM_ASM({ if (Module.showSummary) Module.showSummary(UTF8ToString($0)); }, summary.c_str());
#endif
      if (!DumpLayout(world, o)) status = 2;
    }
    return status;
  };
  // The browser's loop reports the end through the hook.
  hooks.finished = finish;
  const int status = eng::RunWindowed(world, w, hooks);
  return status == eng::kLoopInPage ? status : finish(status);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::ParseResult parsed = app::ParseOptions(args, std::getenv("HOLDOUT_SERVICES_URL"));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "holdout: %s\n", parsed.error.c_str());
    return 2;
  }
  std::optional<app::Options> localOptions;
  app::Options& o = ForTheRun(localOptions);
  o = parsed.options;
  if (o.help) {
    std::cout << app::HelpText();
    return 0;
  }
  if (!o.headless && !DisplayFound()) {
    std::fprintf(stderr, "holdout: no display found (DISPLAY and WAYLAND_DISPLAY are not set); %s\n", kHeadlessHint);
    return 2;
  }
  if (o.headless && !o.frames && !o.seconds) o.seconds = 60;
  std::string inputError;
  std::unique_ptr<app::InputSession> input = app::InputSession::Open(o, inputError);
  if (!input) {
    std::fprintf(stderr, "holdout: %s\n", inputError.c_str());
    return 2;
  }

  // The build writes the menu's pictures and the sound bank next to the binary.
#ifdef __EMSCRIPTEN__
  const std::filesystem::path resources = "/resources";  // the page's preloaded files
#else
  std::error_code linkError;
  const std::filesystem::path resources = std::filesystem::read_symlink("/proc/self/exe", linkError).parent_path() / "resources";
#endif
  eng::Resources::SetFolder(resources);
  content::UseSoundBank(resources / "Sounds" / "game.bank");
  // Before a window: the GL driver loads, and the zombies' and the rifle's
  // sounds are read (or synthesised where the bank is missing), on other
  // cores while the store opens and the first scene builds. A scene that
  // needs the sounds sooner waits for them there. SDL video starts meanwhile
  // on this thread.
  std::thread sounds;
  if (!o.headless) {
    eng::StartGlDriverPreload();
#ifndef __EMSCRIPTEN__  // the page has one thread: the scene reads them when it needs them
    sounds = std::thread([] { content::Sounds(); });
#endif
    if (!eng::VideoAvailable()) {
      sounds.join();
      std::fprintf(stderr, "holdout: cannot open a window on the display; %s\n", kHeadlessHint);
      return 2;
    }
    // A named display that cannot be reached makes SDL fall back to its
    // off-screen driver, which would play to nobody.
    if (!EnvironmentSet("SDL_VIDEODRIVER") && !eng::VideoReachesScreen()) {
      sounds.join();
      std::fprintf(stderr, "holdout: no display found (%s cannot be reached); %s\n", NamedDisplays().c_str(), kHeadlessHint);
      return 2;
    }
  }
  std::optional<eng::World> localWorld;
  eng::World& world = ForTheRun(localWorld);
  world.GetRandom().Seed(o.seed);
  if (o.headless) eng::AudioSystem::DisableDevice();
  std::filesystem::path data = o.dataDir.empty() ? eng::DefaultDataFolder() : std::filesystem::path(o.dataDir);
  world.SetStore(eng::SqliteStore::Open(data));
  if (o.acceptConsent) world.Store().SetInt(holdout::Manager::COPPA_ALREADY_SHOWED, 100);
  if (o.quality >= 0) world.Store().SetInt(holdout::PlayerSettings::KEY_QUALITY, o.quality);
  // The leaderboard name: one given at launch holds for the run and is never
  // asked for; else the one the player chose (the name prompt, the settings).
  std::optional<std::string> launchName = o.playerName;
  if (const char* env = std::getenv("HOLDOUT_PLAYER_NAME"); !launchName && env && *env) launchName = env;
  // Nobody answers the prompt in a headless or autoplayed run.
  holdout::ManagerServices::askPlayerName = !launchName && !o.headless && !o.autoplay;
  const std::string storedName = world.Store().GetText(holdout::PlayerSettings::KEY_PLAYER_NAME);
  if (!launchName && holdout::IsUsablePlayerName(storedName)) launchName = storedName;
  sdk::OfflineSettings services = sdk::ResolveSettings(data, launchName, o.adFill, o.adLoadSeconds);
  services.ads.autoClose = o.headless;  // nobody to click an advert's close button
  services.ads.seed = o.seed;
  services.ads.interstitialGap = o.adInterstitialGap;
  sdk::InstallOfflineServices(services);
#ifdef __EMSCRIPTEN__
  // The page talks to the server it came from, unless ?services-url= names
  // another; a page opened from a file has no such server.
  if (o.servicesUrl.empty()) {
    std::string origin = emscripten_run_script_string("location.origin");
    if (app::ServicesUrlError(origin).empty()) o.servicesUrl = origin;
  }
#endif
  // Online mode: the stand-ins also talk to the services server.
  std::shared_ptr<sdk::OnlineLink> online;
  if (!o.servicesUrl.empty()) {
    sdk::ServicesSession::Settings link;
    link.baseUrl = o.servicesUrl;
    link.dataFolder = data;
    link.playerName = services.playerName;
    online = sdk::InstallOnlineLink(world, link);
  }
  if (!o.platform.empty())
    content::SetPlatform(o.platform == "amazon" ? holdout::Manager::Platform::Amazon
                         : o.platform == "ios"  ? holdout::Manager::Platform::iOS
                                                : holdout::Manager::Platform::Android);
  // The first scene is built for the screen it will show on: the headless
  // run's --size, or the window's size (the window corrects it if its
  // drawable turns out otherwise, as on a high-density display).
  world.SetScreenSize(o.width, o.height);
  content::RegisterScenes(world);
  content::StartAt(world, o.scene, o.wave);
  if (o.crowd > 0)
    if (auto* spawner = world.FindFirst<holdout::Spawner>()) {
      for (int i = 0; i < o.crowd; ++i) spawner->StartSpawn();
      spawner->StopSpawn();
    }
  int status = o.headless ? RunHeadless(world, o, *input) : RunWindow(world, o, data, *input);
  if (status == eng::kLoopInPage) {
    // The page's frames go on using these.
    input.release();
    new std::shared_ptr<sdk::OnlineLink>(std::move(online));
    return 0;
  }
  if (sounds.joinable()) sounds.join();
  // Before the world goes: deliveries under way get a moment to land; what
  // is still undelivered then stays in the outbox for the next start.
  if (online) online->Finish(std::chrono::seconds(2));
  sdk::SetRemoteLink(nullptr);
  online.reset();
  return status;
}
