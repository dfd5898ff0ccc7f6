/*
 * Runs delayed calls and resumes coroutine routines as game time advances. Schedule and WaitUntil
 * add entries to the heap, or to staged_ while RunDue is working; RunDue fires what has come due,
 * resumes the routines that waited one frame, then merges the staged entries. A routine's wait
 * finds its scheduler through the thread-local pointer that Resume sets, and is recorded by
 * routine id, not by coroutine handle.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"

namespace eng {
namespace {
thread_local Scheduler* g_current = nullptr;

// Makes a scheduler current while a routine runs, so its awaits find it.
struct CurrentScope {
  Scheduler* previous;
  explicit CurrentScope(Scheduler* s) : previous(g_current) { g_current = s; }
  ~CurrentScope() { g_current = previous; }
};
}  // namespace

Scheduler* Scheduler::Current() { return g_current; }

Scheduler::~Scheduler() {
  // These frames were released from their Routine objects, so the scheduler has to destroy them.
  for (auto& [id, r] : routines_) r.handle.destroy();
}

uint32_t Scheduler::NewCall() {
  uint32_t i;
  if (!freeCalls_.empty()) {
    i = freeCalls_.back();
    freeCalls_.pop_back();
  } else {
    i = static_cast<uint32_t>(calls_.size());
    calls_.emplace_back();
  }
  ++liveCalls_;
  return i;
}

void Scheduler::FreeCall(uint32_t i) {
  calls_[i] = Call{};
  freeCalls_.push_back(i);
  --liveCalls_;
}

void Scheduler::Schedule(HandleId owner, CallKey key, std::function<void()> fn, double due, bool repeating,
                         double period) {
  uint32_t i = NewCall();
  Call& c = calls_[i];
  c.owner = owner;
  c.key = key;
  c.fn = std::move(fn);
  c.repeating = repeating;
  c.period = period < 0 ? 0 : period;
  c.alive = true;
  Due d{due, ++seq_, i, 0};
  // Held back during RunDue, so a call that keeps rescheduling itself with no delay runs once per
  // pass instead of looping forever.
  if (running_) staged_.push_back(d);
  else heap_.push(d);
}

void Scheduler::Cancel(HandleId owner, CallKey key) {
  // Only the mark changes, because the heap still holds the slot's index; RunDue frees the slot
  // when that entry comes up. Freed here, the slot could go to a new call, which would then fire
  // at the old entry's time.
  for (auto& c : calls_)
    if (c.alive && c.owner == owner && c.key == key) c.alive = false;
}

bool Scheduler::IsPending(HandleId owner, CallKey key) const {
  for (auto& c : calls_)
    if (c.alive && c.owner == owner && c.key == key) return true;
  return false;
}

uint64_t Scheduler::StartRoutine(HandleId owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return 0;
  uint64_t id = nextRoutineId_++;
  routines_[id] = RoutineState{owner, h};
  Resume(id);
  return id;
}

void Scheduler::StopRoutines(HandleId owner) {
  for (auto it = routines_.begin(); it != routines_.end();) {
    // A coroutine may be destroyed only while suspended, so the one being resumed is left alone.
    if (it->second.owner == owner && it->first != resuming_) {
      it->second.handle.destroy();
      it = routines_.erase(it);
    } else {
      ++it;
    }
  }
}

void Scheduler::WaitFrame(std::coroutine_handle<>) {
  if (resuming_) nextFrame_.push_back(resuming_);
}

void Scheduler::WaitUntil(double due, std::coroutine_handle<>) {
  if (!resuming_) return;
  Due d{due, ++seq_, 0, resuming_};
  if (running_) staged_.push_back(d);
  else heap_.push(d);
}

void Scheduler::Resume(uint64_t id) {
  auto it = routines_.find(id);
  // A routine stopped during a wait leaves its id queued; the failed lookup drops that stale
  // entry.
  if (it == routines_.end()) return;
  if (it->second.owner.index != 0 && !HandleTable::Resolve(it->second.owner)) {
    it->second.handle.destroy();
    routines_.erase(it);
    return;
  }
  std::coroutine_handle<> h = it->second.handle;
  CurrentScope scope(this);
  // A routine can start another as it runs, so the outer id is put back for its own next wait.
  uint64_t outer = resuming_;
  resuming_ = id;
  h.resume();
  resuming_ = outer;
  if (h.done()) {
    auto promise = Routine::Handle::from_address(h.address());
    if (promise.promise().error) {
      try {
        std::rethrow_exception(promise.promise().error);
      } catch (const std::exception& e) {
        Log::Error(std::string("routine failed: ") + e.what());
      } catch (...) {
        Log::Error("routine failed with an unknown exception");
      }
    }
    h.destroy();
    routines_.erase(id);
  }
}

double Scheduler::NextDue() const {
  double next = heap_.empty() ? std::numeric_limits<double>::infinity() : heap_.top().time;
  for (const Due& d : staged_) next = std::min(next, d.time);
  return next;
}

void Scheduler::RunDue(double now) {
  now_ = now;
  running_ = true;
  // Routines waiting for this frame: take the list first, so a routine that
  // waits again lands in the next frame's list.
  std::vector<uint64_t> frame;
  frame.swap(nextFrame_);
  // Delays arrive as floats and game time is a sum of float deltas: a due
  // time within a microsecond of now counts as reached, so a timer set for
  // 0.3 s fires on the frame that lands on 0.3 s.
  constexpr double kDueSlack = 1e-6;
  while (!heap_.empty() && heap_.top().time <= now + kDueSlack) {
    Due d = heap_.top();
    heap_.pop();
    if (d.routine) {
      Resume(d.routine);
      continue;
    }
    Call& c = calls_[d.call];
    if (!c.alive || (c.owner.index != 0 && !HandleTable::Resolve(c.owner))) {
      FreeCall(d.call);
      continue;
    }
    if (c.repeating) {
      std::function<void()> fn = c.fn;  // the call may cancel itself
      // The next run counts from the due time, not from now: due at 2.0 with period 0.5 and now at
      // 3.2, it fires once, is staged for 2.5, and catches up by one run per pass.
      staged_.push_back(Due{d.time + c.period, ++seq_, d.call, 0});
      fn();
    } else {
      std::function<void()> fn = std::move(c.fn);
      // Freed before the call, so fn no longer counts as pending and can reuse the slot for a new
      // call.
      FreeCall(d.call);
      fn();
    }
  }
  for (uint64_t id : frame) Resume(id);
  running_ = false;
  for (auto& d : staged_) heap_.push(d);
  staged_.clear();
}

void NextFrame::await_suspend(std::coroutine_handle<> h) const {
  // With no current scheduler nothing is queued, and the coroutine simply stays suspended.
  if (Scheduler* s = Scheduler::Current()) s->WaitFrame(h);
}
void WaitSeconds::await_suspend(std::coroutine_handle<> h) const {
  if (Scheduler* s = Scheduler::Current()) s->WaitUntil(s->Now() + seconds, h);
}

}  // namespace eng
