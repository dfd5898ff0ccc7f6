// Engine core costs: frame dispatch, waiting timed calls and routines,
// notifications. Figures are per item so they compare with the budgets.
#include <benchmark/benchmark.h>

#include "engine/core/Notification.h"
#include "engine/core/World.h"

using namespace eng;

namespace {

// The hook does almost no work, so the measured time is mostly the cost of reaching it.
struct Ticker : Component<Ticker> {
  int ticks = 0;
  void OnFrame() override { ++ticks; }
};

struct Waiter : Component<Waiter> {
  void Never() {}
  // At 1/60 s a frame, 1e9 seconds is about 60 billion frames, so the routine stays suspended
  // throughout a run.
  Routine Sleep() { co_await WaitSeconds(1e9f); }
};

void BM_FrameDispatchPerBehaviour(benchmark::State& state) {
  World world;
  world.GetClock().physicsStep = 0;  // frame hooks only
  const int n = static_cast<int>(state.range(0));
  world.BuildNow([&] {
    for (int i = 0; i < n; ++i) world.CreateObject("t")->Add<Ticker>();
  });
  for (auto _ : state) world.Frame(1.0f / 60.0f);
  // Rate with invert gives elapsed seconds divided by iterations times n: a 50 us frame over 10000
  // behaviours shows as 5 ns.
  state.counters["ns_per_behaviour"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatchPerBehaviour)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_WaitingCallsAndRoutinesPerItem(benchmark::State& state) {
  World world;
  world.GetClock().physicsStep = 0;
  const int n = static_cast<int>(state.range(0));
  world.BuildNow([&] {
    Object* o = world.CreateObject("w");
    // Each component carries two waiting items, a timed call and a routine, so 10000 items need
    // 5000 components. Keep n even, or the division below counts one item too many.
    for (int i = 0; i < n / 2; ++i) {
      Waiter* w = o->Add<Waiter>();
      w->SetEnabled(false);  // keep frame dispatch out of the figure
      w->CallAfter(&Waiter::Never, 1e9f);
      w->StartRoutine(w->Sleep());
    }
  });
  for (auto _ : state) world.Frame(1.0f / 60.0f);
  state.counters["ns_per_item"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WaitingCallsAndRoutinesPerItem)->Arg(10000)->Unit(benchmark::kMicrosecond);

struct Listener {
  int sum = 0;
  void On(int v) { sum += v; }
};

// The time reported is for one Raise reaching all ten handlers, not for one handler.
void BM_NotificationRaise10Handlers(benchmark::State& state) {
  Notification<int> n;
  Listener listeners[10];
  for (auto& l : listeners) n.Add(&l, &Listener::On);
  for (auto _ : state) {
    n.Raise(1);
    // Makes the compiler treat the sums as observed after each Raise, so it cannot merge the
    // additions across iterations.
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(listeners[0].sum);
}
BENCHMARK(BM_NotificationRaise10Handlers);

}  // namespace
