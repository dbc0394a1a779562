// The mixer's two sides: what a device callback costs per 1/60 s of stereo sound, and what the
// game pays each frame to hand its voices over.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/core/core.h"

namespace {
constexpr int kFrameSamples = 735;

// A listener and `voices` looping sources of a 22.05 kHz clip at assorted pitches and places,
// like a level with its music, engine, brakes and effects.
struct Scene {
  Engine engine;
  Mixer mixer;
  explicit Scene(int voices) {
    engine.CreateObject("Ear")->AddComponent<AudioListener>();
    std::vector<float> pcm(22050);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = std::sin(0.05f * static_cast<float>(i));
    AudioClipPtr clip = AudioClip::Create("tone", pcm, 1, 22050);
    for (int v = 0; v < voices; ++v) {
      GameObject* obj = engine.CreateObject("Speaker");
      obj->transform().SetPosition({static_cast<float>(v % 5) - 2, 0, static_cast<float>(v)});
      auto* src = obj->AddComponent<AudioSource>();
      src->loop = true;
      src->SetSpatialBlend(v % 2 ? 1.0f : 0.0f);
      src->SetPitch(0.8f + 0.05f * static_cast<float>(v));
      src->SetClip(clip);
      src->Play();
    }
    engine.Tick(1.0f / 60);
  }
  void Publish() { mixer.Publish(Audio(engine), engine.time().unscaledTimeAsDouble); }
};

void BM_MixOneFrame(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  scene.Publish();
  std::vector<float> out(2 * kFrameSamples);
  for (auto _ : state) {
    scene.mixer.Mix(out.data(), kFrameSamples);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrameSamples * state.range(0));  // voice-frames
}
BENCHMARK(BM_MixOneFrame)->Arg(1)->Arg(8)->Arg(32);

void BM_AdvanceOneFrame(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  scene.Publish();
  for (auto _ : state) scene.mixer.Advance(kFrameSamples);
}
BENCHMARK(BM_AdvanceOneFrame)->Arg(8);

// Game side: collecting the voices, matching them with last frame's and handing them over.
void BM_PublishFrame(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  std::vector<float> out(2 * 64);
  for (auto _ : state) {
    scene.engine.Tick(1.0f / 60);
    scene.Publish();
    scene.mixer.Mix(out.data(), 64);  // the device takes it, so clips are let go as in play
  }
}
BENCHMARK(BM_PublishFrame)->Arg(8)->Arg(32);
}  // namespace

BENCHMARK_MAIN();
