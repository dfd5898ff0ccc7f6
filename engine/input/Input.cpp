#include "engine/input/Input.h"

#include <algorithm>

namespace eng {

void Screen::Fit(int windowW, int windowH) {
  windowWidth = std::max(windowW, 1);
  windowHeight = std::max(windowH, 1);
  width = windowWidth;
  height = windowHeight;
  // Narrower than the narrowest shape the interface is laid out for: a band of that shape, centred.
  if (static_cast<float>(windowWidth) < kNarrowestAspect * static_cast<float>(windowHeight))
    height = std::max(1, static_cast<int>(static_cast<float>(windowWidth) / kNarrowestAspect));
  left = (windowWidth - width) / 2;
  bottom = (windowHeight - height) / 2;
}

// Skips a lifted pointer that still waits to report its end, so a new press with the same id gets
// its own entry: one sample can list Ended, then Began.
Input::Pointer* Input::Find(int id) {
  for (auto& p : pointers_)
    if (p.id == id && (p.down || p.began)) return &p;
  return nullptr;
}

void Input::SetSuspended(bool suspended) {
  // Resuming restores no touch: a finger held throughout needs a new PointerDown.
  if (suspended == suspended_) return;
  suspended_ = suspended;
  if (!suspended) return;
  for (auto& p : pointers_)
    if (p.down) p.down = false, p.cancelled = true;
  backNext_ = false;
}

void Input::PointerDown(int id, Vec2 position) {
  if (suspended_) return;
  if (Pointer* p = Find(id)) {
    p->position = position;
    p->moved = true;
    return;
  }
  pointers_.push_back({id, position, true, true, false, false, false});
}

void Input::PointerMove(int id, Vec2 position) {
  if (Pointer* p = Find(id)) {
    if (p->position != position) p->moved = true;
    p->position = position;
  }
}

void Input::PointerUp(int id, Vec2 position) {
  if (Pointer* p = Find(id)) {
    p->position = position;
    p->down = false;
    p->ended = true;
  }
}

void Input::PointerCancel(int id) {
  if (Pointer* p = Find(id)) {
    p->down = false;
    p->cancelled = true;
  }
}

void Input::Claim(int id) {
  bool known = false;
  for (auto& p : pointers_)
    if (p.id == id) p.claimed = known = true;
  // A touch reported ended this frame is already retired from pointers_.
  for (const Touch& t : touches_) known = known || t.id == id;
  if (!known || IsClaimed(id)) return;
  claimed_.push_back(id);
  std::erase_if(free_, [id](const Touch& t) { return t.id == id; });
}

bool Input::IsClaimed(int id) const { return std::find(claimed_.begin(), claimed_.end(), id) != claimed_.end(); }

void Input::Sample() {
  touches_.clear();
  free_.clear();
  claimed_.clear();
  for (auto& p : pointers_) {
    TouchPhase phase = p.began       ? TouchPhase::Began
                       : p.cancelled ? TouchPhase::Cancelled
                       : p.ended     ? TouchPhase::Ended
                       : p.moved     ? TouchPhase::Moved
                                     : TouchPhase::Stationary;
    touches_.push_back({p.id, p.position, phase});
    if (p.claimed) claimed_.push_back(p.id);
    else free_.push_back(touches_.back());
    // A touch that began and lifted before one sample shows as began this
    // frame and ended the next.
    if (p.began && !p.down) {
      p.began = false;
      p.moved = false;
      continue;
    }
    p.began = p.moved = false;
    if (!p.down) p.id = -1;  // reported its end: retire it
  }
  std::erase_if(pointers_, [](const Pointer& p) { return p.id == -1; });
  back_ = backNext_;
  backNext_ = false;
}

}  // namespace eng
