#pragma once
// Runs the stand-in services inside the world's frame. It is a frame module
// of the world (one per world, made on first use):
//  - Post() hands work to the main thread: it runs in the module's frame
//    update (step 5, after the behaviours' frame hooks) of a LATER frame than
//    the one it was posted in, and no earlier than its delay of real seconds.
//    Adverts and sign-in results reach the game this way, never inside the
//    call that caused them. Post may be called from any thread (the online
//    clients' workers use it too).
//  - Overlays (an advert, the leaderboard screen) are updated every frame on
//    real time (they run while the game is paused) and drawn over the whole
//    picture pass. While one shows, the game's touch input is suspended and
//    the desktop bindings hand their key and mouse events to TakeInput.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/InputEvent.h"
#include "engine/ui/UiElement.h"
#include "engine/core/World.h"

namespace sdk {

/// Something drawn over the game that owns the input while it shows.
class Overlay {
 public:
  virtual ~Overlay() = default;
  /// True while it covers the game (then it gets input and is drawn).
  virtual bool Showing() const = 0;
  /// Every frame, `realDt` unscaled seconds. Main thread.
  virtual void Update(float realDt) = 0;
  /// Queues its pictures for a `width` x `height` pixel screen. Main thread.
  virtual void Draw(float width, float height) = 0;
  /// A key or mouse event while it shows; true when it used it.
  virtual bool HandleInput(const eng::InputEvent& event, float width, float height) = 0;
  /// True when it also draws while not Showing (the banner strip).
  virtual bool DrawsWhenHidden() const { return false; }
  /// The name its parts go by in a layout dump (what it shows now).
  virtual std::string LayoutName() const { return "Overlay"; }
};

class ServiceHost : public eng::FrameModule {
 public:
  /// The host of `world`, added on first use. Main thread.
  static ServiceHost& Of(eng::World& world);
  /// The host of the current world.
  static ServiceHost& Current() { return Of(eng::World::Get()); }

  /// Runs `work` on the main thread in a later frame, at least `delaySeconds`
  /// real seconds from now. Any thread.
  void Post(std::function<void()> work, double delaySeconds = 0);
  /// Adds an overlay (once; later adds of the same one do nothing). It is kept
  /// as a weak reference, gone when its owner goes. Drawn in the order added.
  void AddOverlay(std::weak_ptr<Overlay> overlay);
  /// True while some overlay shows.
  bool OverlayShowing() const;
  /// Hands a key or mouse event to the showing overlay on top; true when one
  /// took it (every press, click, wheel and move while one shows; releases
  /// are left to the game).
  bool TakeInput(const eng::InputEvent& event);
  /// The parts of what the overlays draw now (the banner strip, an advert's
  /// card, texts and buttons), as DrawOverlay would draw them on the current
  /// screen. Main thread.
  std::vector<eng::UiElement> Elements();
  /// Work posted and not yet run.
  size_t PendingWork() const;

  void FrameUpdate(eng::World& world) override;
  void DrawOverlay(eng::World& world) override;

 private:
  struct Work {
    std::function<void()> run;
    uint64_t notBeforeFrame;
    double notBeforeTime;  // real seconds of the world's clock
  };
  eng::World* world_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<Work> work_;
  std::vector<std::weak_ptr<Overlay>> overlays_;
  uint64_t frame_ = 0;  // the world's frame count as last seen (read under the lock)
  std::thread::id mainThread_ = std::this_thread::get_id();
  double now_ = 0;
};

}  // namespace sdk
