#include "sdk/host/ServiceHost.h"

#include <algorithm>

#include "sdk/host/OverlayArt.h"

namespace sdk {

ServiceHost& ServiceHost::Of(eng::World& world) {
  if (auto* host = world.GetModule<ServiceHost>()) return *host;
  auto host = std::make_unique<ServiceHost>();
  host->world_ = &world;
  host->frame_ = world.GetClock().frameCount;
  host->now_ = world.GetClock().realTime;
  return world.AddModule(std::move(host));
}

void ServiceHost::Post(std::function<void()> work, double delaySeconds) {
  // On the main thread the world's own count says which frame this is (the
  // clock moves on at the start of a frame, so "after the current count" is
  // the next frame, inside a frame or between two). Other threads cannot
  // read the clock; their work waits for the frame after the last one seen.
  const bool main = std::this_thread::get_id() == mainThread_;
  const uint64_t frame = main ? world_->GetClock().frameCount : 0;
  const double now = main ? world_->GetClock().realTime : 0;
  std::lock_guard<std::mutex> lock(mutex_);
  work_.push_back({std::move(work), (main ? frame : frame_) + 1, (main ? now : now_) + std::max(0.0, delaySeconds)});
}

void ServiceHost::AddOverlay(std::weak_ptr<Overlay> overlay) {
  for (auto& known : overlays_)
    if (!known.owner_before(overlay) && !overlay.owner_before(known)) return;
  overlays_.push_back(std::move(overlay));
}

bool ServiceHost::OverlayShowing() const {
  for (auto& weak : overlays_)
    if (auto o = weak.lock(); o && o->Showing()) return true;
  return false;
}

bool ServiceHost::TakeInput(const eng::InputEvent& event) {
  // Releases still reach the game, so a key held when the overlay opened
  // (hold breath) is not stuck down after it closes.
  if (event.kind == eng::InputEventKind::KeyUp || event.kind == eng::InputEventKind::MouseUp) return false;
  const eng::Screen& screen = world_->GetScreen();
  for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
    if (auto o = it->lock(); o && o->Showing()) {
      // The overlay owns the input while it shows: events it ignores go nowhere.
      o->HandleInput(event, static_cast<float>(screen.width), static_cast<float>(screen.height));
      return true;
    }
  return false;
}

size_t ServiceHost::PendingWork() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return work_.size();
}

void ServiceHost::FrameUpdate(eng::World& world) {
  std::vector<Work> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_ = world.GetClock().frameCount;
    now_ = world.GetClock().realTime;
    auto ready = [&](const Work& w) { return w.notBeforeFrame <= frame_ && w.notBeforeTime <= now_ + 1e-9; };
    std::vector<Work> later;
    for (auto& w : work_) (ready(w) ? due : later).push_back(std::move(w));
    work_ = std::move(later);
  }
  // Outside the lock: the work may post more (which waits for the next frame).
  for (auto& w : due) w.run();

  std::erase_if(overlays_, [](const std::weak_ptr<Overlay>& o) { return o.expired(); });
  const float dt = world.GetClock().unscaledDeltaTime;
  for (size_t i = 0; i < overlays_.size(); ++i)
    if (auto o = overlays_[i].lock()) o->Update(dt);
  world.GetInput().SetSuspended(OverlayShowing());
}

std::vector<eng::UiElement> ServiceHost::Elements() {
  const float w = static_cast<float>(world_->GetScreen().width), h = static_cast<float>(world_->GetScreen().height);
  art::Recording recording;
  art::SetRecording(&recording);
  const size_t first = eng::Pictures::Queue().size();
  auto draw = [&](Overlay& o) {
    recording.panel = o.LayoutName();
    o.Draw(w, h);
  };
  for (size_t i = 0; i < overlays_.size(); ++i)
    if (auto o = overlays_[i].lock(); o && !o->Showing() && o->DrawsWhenHidden()) draw(*o);
  if (OverlayShowing())  // it takes every tap: what stays on screen under it takes none
    for (eng::UiElement& e : recording.elements) e.interactive = false;
  for (size_t i = 0; i < overlays_.size(); ++i)
    if (auto o = overlays_[i].lock(); o && o->Showing()) draw(*o);
  art::SetRecording(nullptr);
  eng::Pictures::TakeFrom(first);  // drawn only to be noted
  return std::move(recording.elements);
}

void ServiceHost::DrawOverlay(eng::World& world) {
  const float w = static_cast<float>(world.GetScreen().width), h = static_cast<float>(world.GetScreen().height);
  // What stays on screen while nothing covers it (the banner) first, then
  // the full-screen overlays over it.
  for (size_t i = 0; i < overlays_.size(); ++i)
    if (auto o = overlays_[i].lock(); o && !o->Showing() && o->DrawsWhenHidden()) o->Draw(w, h);
  for (size_t i = 0; i < overlays_.size(); ++i)
    if (auto o = overlays_[i].lock(); o && o->Showing()) o->Draw(w, h);
}

}  // namespace sdk
