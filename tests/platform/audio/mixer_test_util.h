#pragma once
// A listener, one source and a mixer driven frame by frame, with everything mixed kept.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/core/core.h"

namespace mixtest {

constexpr int kRate = 44100;
constexpr float kDt = 1.0f / 60;
constexpr int kFrameSamples = 735;  // output frames per 1/60 s at 44.1 kHz
constexpr double kTwoPi = 6.283185307179586;

inline AudioClipPtr MakeClip(const char* name, int frames, int rate,
                             const std::function<float(int)>& sample) {
  std::vector<float> data(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) data[static_cast<size_t>(i)] = sample(i);
  return AudioClip::Create(name, std::move(data), 1, rate);
}
inline AudioClipPtr Sine(double hz, double seconds, int rate = kRate) {
  return MakeClip("sine", static_cast<int>(std::lround(seconds * rate)), rate,
                  [=](int i) { return static_cast<float>(std::sin(kTwoPi * hz * i / rate)); });
}
inline AudioClipPtr Dc(float value, double seconds, int rate = kRate) {
  return MakeClip("dc", static_cast<int>(std::lround(seconds * rate)), rate,
                  [=](int) { return value; });
}

struct MixRig {
  Engine engine;
  Mixer mixer{kRate};
  GameObject* ear = engine.CreateObject("Ear");
  GameObject* speaker = engine.CreateObject("Speaker");
  AudioSource* source = nullptr;
  std::vector<float> out;  // interleaved stereo, everything mixed so far

  MixRig() {
    ear->AddComponent<AudioListener>();
    source = speaker->AddComponent<AudioSource>();
    source->playOnAwake = false;
  }
  // Per frame: what the game has now goes to the mixer, one frame of sound is mixed, and the
  // game moves on, as the engine hook does at the end of each frame.
  void Run(int frames, const std::function<void(int)>& beforeEach = {}) {
    std::vector<float> block(2 * kFrameSamples);
    for (int f = 0; f < frames; ++f) {
      if (beforeEach) beforeEach(f);
      mixer.Publish(Audio(engine), engine.time().unscaledTimeAsDouble);
      mixer.Mix(block.data(), kFrameSamples);
      out.insert(out.end(), block.begin(), block.end());
      engine.Tick(kDt);
    }
  }
  size_t frames() const { return out.size() / 2; }
  float left(size_t i) const { return out[2 * i]; }
  float right(size_t i) const { return out[2 * i + 1]; }
  size_t AudibleFrames() const {
    size_t n = 0;
    for (size_t i = 0; i < frames(); ++i) n += std::abs(left(i)) > 1e-6f;
    return n;
  }
};

// A fresh folder under the system's temporary folder, removed with its contents afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "stuntline-audio-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace mixtest
