// One engine frame with 10,000 live tweens: the budget is well under a millisecond on one core.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/core.h"
#include "platform/tween/tween.h"

namespace {
constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60;
}  // namespace

// Plain float tweens, endless yoyo so that none ends while the benchmark runs.
static void BM_TenThousandTweens(benchmark::State& state) {
  Engine engine;
  TweenSystem& tweens = Tweens(engine);
  std::vector<float> values(kTweens);
  for (int i = 0; i < kTweens; ++i) {
    float* v = &values[static_cast<size_t>(i)];
    tweens.To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.5f + (i % 7) * 0.1f)
        .SetEase(Ease::InOutSine)
        .SetLoops(-1, LoopType::Yoyo);
  }
  engine.Tick(kFrame);  // every tween has started: the loop measures steady frames
  for (auto _ : state) {
    engine.Tick(kFrame);
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["tweens"] = static_cast<double>(tweens.activeCount());
}
BENCHMARK(BM_TenThousandTweens)->Unit(benchmark::kMicrosecond)->Repetitions(9);

// Transform shorthands: each tween checks that its object still lives and writes its transform.
static void BM_TenThousandTransformTweens(benchmark::State& state) {
  Engine engine;
  TweenSystem& tweens = Tweens(engine);
  for (int i = 0; i < kTweens; ++i) {
    GameObject* g = engine.CreateObject("coin");
    tweens.LocalMoveTo(g->transform(), {0, 2, 0}, 0.3f + (i % 5) * 0.1f)
        .SetEase(Ease::OutBack)
        .SetLoops(-1, LoopType::Yoyo);
  }
  engine.Tick(kFrame);
  for (auto _ : state) engine.Tick(kFrame);
  state.counters["tweens"] = static_cast<double>(tweens.activeCount());
}
BENCHMARK(BM_TenThousandTransformTweens)->Unit(benchmark::kMicrosecond)->Repetitions(9);

BENCHMARK_MAIN();
