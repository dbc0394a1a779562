// Physics throughput: simulated seconds per wall second while 200 boxes fall onto a ground slab
// and settle, and the cost of the short downward rays a vehicle casts every step.

#include <memory>

#include <benchmark/benchmark.h>

#include "platform/core/core.h"
#include "platform/physics/physics.h"

namespace {

constexpr float kSimulated = 3.0f;  // seconds per drop: the fall, the pile-up and the settling

std::unique_ptr<Engine> DropScene(int boxes) {
  auto engine = std::make_unique<Engine>();
  GameObject* ground = engine->CreateObject("Ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {100, 1, 100};
  // A loose lattice, ten by ten a layer, slightly turned so the boxes tumble as they land.
  for (int i = 0; i < boxes; ++i) {
    GameObject* box = engine->CreateObject("Box");
    box->transform().SetPosition(
        {(i % 10) * 1.5f - 7, 1 + (i / 100) * 1.5f, ((i / 10) % 10) * 1.5f - 7});
    box->transform().SetRotation(Quaternion::Euler(i * 7.0f, i * 13.0f, 0));
    box->AddComponent<Rigidbody>();
    box->AddComponent<BoxCollider>();
  }
  return engine;
}

void BM_BoxesFalling(benchmark::State& state) {
  const int boxes = static_cast<int>(state.range(0));
  double simulated = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Engine> engine = DropScene(boxes);
    state.ResumeTiming();
    engine->RunSeconds(kSimulated);
    simulated += kSimulated;
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BoxesFalling)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WheelRays(benchmark::State& state) {
  std::unique_ptr<Engine> engine = DropScene(200);
  engine->RunSeconds(kSimulated);
  PhysicsSystem& physics = Physics(*engine);
  RaycastHit hit;
  int n = 0;
  for (auto _ : state) {
    Vector3 origin{(n % 20) * 0.7f - 7, 3, ((n / 20) % 20) * 0.7f - 7};
    benchmark::DoNotOptimize(physics.Raycast(origin, Vector3::down(), 4, hit));
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WheelRays)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
