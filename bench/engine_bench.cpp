// One engine frame under load: many components with an Update, many live routines, and the
// teardown of a big scene. Each frame must stay well under a millisecond at 10,000.

#include <benchmark/benchmark.h>

#include "platform/core/core.h"

namespace {

constexpr float kFrame = 1.0f / 60;

// A little work a frame, of the kind a spinning coin or a HUD counter does.
class Spinner : public Component {
 public:
  float angle = 0;
  void Update() override {
    angle += 90.0f * time().deltaTime;
    if (angle > 360) angle -= 360;
  }
};

void BM_FrameWithUpdates(benchmark::State& state) {
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) engine.CreateObject("coin")->AddComponent<Spinner>();
  engine.Tick(kFrame);  // Start for all of them
  for (auto _ : state) engine.Tick(kFrame);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWithUpdates)->Arg(10000)->Unit(benchmark::kMicrosecond);

Routine Blink(float period, int* ticks) {
  for (;;) {
    co_await WaitForSeconds(period);
    ++*ticks;
  }
}

Routine Follow(int* ticks) {
  for (;;) {
    co_await NextFrame{};
    ++*ticks;
  }
}

void BM_FrameWithRoutines(benchmark::State& state) {
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  int ticks = 0;
  // Ten routines per object, half on timed waits (staggered so that some end every frame), half
  // resumed every frame.
  for (int i = 0; i < count / 10; ++i) {
    auto* host = engine.CreateObject("fx")->AddComponent<Component>();
    for (int k = 0; k < 5; ++k)
      host->StartRoutine(Blink(0.1f + 0.01f * static_cast<float>((i + k) % 50), &ticks));
    for (int k = 0; k < 5; ++k) host->StartRoutine(Follow(&ticks));
  }
  engine.Tick(kFrame);
  for (auto _ : state) engine.Tick(kFrame);
  benchmark::DoNotOptimize(ticks);
  state.counters["routines"] = static_cast<double>(engine.liveRoutineCount());
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWithRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Loading and unloading a scene of many objects with hooks: the teardown used to be quadratic.
void BM_SceneLoadAndUnload(benchmark::State& state) {
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  engine.scenes().Register("track", [count](Engine& e, Scene&) {
    for (int i = 0; i < count; ++i) e.CreateObject("piece")->AddComponent<Spinner>();
  });
  for (auto _ : state) {
    engine.scenes().LoadSceneNow("track");
    engine.Tick(kFrame);
    engine.scenes().UnloadSceneAsync("track");
    engine.Tick(kFrame);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SceneLoadAndUnload)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
