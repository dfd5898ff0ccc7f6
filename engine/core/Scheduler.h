#pragma once
// Timed calls (once after a delay, or repeating) and routine resumption, all
// on game time. Engine-internal; behaviours use their CallAfter/StartRoutine.
#include <array>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace eng {

using CallKey = std::array<unsigned char, 16>;

class Scheduler {
 public:
  ~Scheduler();
  /// Runs `fn` at game time `due`, then every `period` seconds if period >= 0
  /// was given with `repeating`. Skipped for good once `owner` (an object or
  /// behaviour handle; empty = none) is destroyed.
  void Schedule(HandleId owner, CallKey key, std::function<void()> fn, double due, bool repeating = false,
                double period = 0);
  /// Cancels every pending call of `owner` with `key`.
  void Cancel(HandleId owner, CallKey key);
  bool IsPending(HandleId owner, CallKey key) const;
  /// Starts a routine owned by `owner`: runs it up to its first wait.
  uint64_t StartRoutine(HandleId owner, Routine routine);
  /// Destroys every routine of `owner` (on its destruction or deactivation).
  void StopRoutines(HandleId owner);
  /// Runs the calls that are due at `now` and resumes waiting routines.
  /// A call or routine re-armed while this runs waits for the next frame.
  void RunDue(double now);

  // Used by the awaitables while a routine is running.
  void WaitFrame(std::coroutine_handle<> h);
  void WaitUntil(double due, std::coroutine_handle<> h);
  static Scheduler* Current();
  double Now() const { return now_; }
  void SetNow(double now) { now_ = now; }

  size_t PendingCalls() const { return liveCalls_; }
  /// Game time of the earliest timed call or routine wait (perhaps one since
  /// cancelled); infinity when none.
  double NextDue() const;
  size_t LiveRoutines() const { return routines_.size(); }

 private:
  struct Call {
    HandleId owner;
    CallKey key{};
    std::function<void()> fn;
    double period = 0;
    bool repeating = false;
    bool alive = false;
  };
  struct Due {
    double time;
    uint64_t seq;
    uint32_t call;     // index into calls_, or routine id when routine is set
    uint64_t routine;  // 0 for calls
    bool operator>(const Due& o) const { return time != o.time ? time > o.time : seq > o.seq; }
  };
  struct RoutineState {
    HandleId owner;
    std::coroutine_handle<> handle;
  };

  void Resume(uint64_t id);
  uint32_t NewCall();
  void FreeCall(uint32_t i);

  std::vector<Call> calls_;
  std::vector<uint32_t> freeCalls_;
  size_t liveCalls_ = 0;
  std::priority_queue<Due, std::vector<Due>, std::greater<Due>> heap_;
  std::vector<Due> staged_;  // armed while RunDue runs
  bool running_ = false;
  uint64_t seq_ = 0;
  double now_ = 0;

  std::unordered_map<uint64_t, RoutineState> routines_;
  std::vector<uint64_t> nextFrame_;
  uint64_t nextRoutineId_ = 1;
  uint64_t resuming_ = 0;  // routine being resumed right now
};

}  // namespace eng
