// The level's camera work per frame: the vcam system updating a rig of virtual cameras around a
// moving car (chase mix, front views, orbit, intro shots) and the brain blending between them.

#include <benchmark/benchmark.h>

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/vcam/vcam.h"

namespace {

void BM_VcamStepLevelRig(benchmark::State& state) {
  Engine engine;
  GameObject* car = engine.CreateObject("Car");
  GameObject* mixObj = engine.CreateObject("Mix");
  auto* mix = mixObj->AddComponent<MixingVirtualCamera>();
  for (int i = 0; i < 2; ++i) {
    auto* c = engine.CreateObject("Child", mixObj)->AddComponent<VirtualCamera>();
    c->followOffset = {i * -8.0f, 2, i == 0 ? -6.0f : 1.0f};
    mix->AddChild(c, i == 0 ? 0.6f : 0.4f);
  }
  mix->Follow(car);
  mix->LookAt(car);
  std::vector<VirtualCamera*> others;
  for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
    auto* c = engine.CreateObject("Other")->AddComponent<VirtualCamera>();
    c->priority = 5 + i % 7;
    c->followOffset = {static_cast<float>(i % 5) - 2, 1.5f, 4};
    c->Follow(car);
    c->LookAt(car);
    others.push_back(c);
  }
  GameObject* camObj = engine.CreateObject("Main Camera");
  camObj->AddComponent<Camera>();
  camObj->AddComponent<CameraBrain>();
  VcamSystem& vcams = Vcams(engine);
  int frame = 0;
  for (auto _ : state) {
    car->transform().SetPosition({0, 0, frame * 0.5f});
    car->transform().SetRotation(Quaternion::Euler(0, static_cast<float>(frame % 360), 0));
    if (frame % 60 == 0) mix->priority = mix->priority == 20 ? 1 : 20;  // a switch and a blend
    engine.Tick(1.0f / 60);
    vcams.Step(engine);  // a no-op after the frame's own step: measures the frame
    ++frame;
  }
  benchmark::DoNotOptimize(camObj->transform().position());
}
BENCHMARK(BM_VcamStepLevelRig)->Arg(6)->Arg(24);

}  // namespace

BENCHMARK_MAIN();
