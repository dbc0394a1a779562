#pragma once
// Listening to a run: an output that keeps everything the mixer made (interleaved stereo at
// 44.1 kHz, pulled on the simulated clock like the --audio-out file), and a few measures of it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/core/engine.h"

namespace audiotest {

constexpr int kRate = 44100;

class MemoryCapture : public AudioOutput {
 public:
  using AudioOutput::AudioOutput;
  std::vector<float> samples;  // interleaved stereo

  size_t frames() const { return samples.size() / 2; }
  double seconds() const { return static_cast<double>(frames()) / kRate; }

 protected:
  void Pull(int frames) override {
    const size_t at = samples.size();
    samples.resize(at + 2 * static_cast<size_t>(frames));
    mixer().Mix(samples.data() + at, frames);
  }
};

// The engine's sound goes into memory from the next frame on.
inline MemoryCapture& Listen(Engine& engine) {
  AudioPump& pump = AttachAudio(engine, kRate);
  auto capture = std::make_unique<MemoryCapture>(pump.mixer());
  MemoryCapture& ref = *capture;
  pump.SetOutput(std::move(capture));
  return ref;
}

// Frames [from, to) in seconds, clipped to what was captured.
struct Span {
  size_t begin, end;
};
inline Span Window(const MemoryCapture& c, double from, double to) {
  auto at = [&](double s) {
    return std::min(c.frames(), static_cast<size_t>(std::max(0.0, s) * kRate));
  };
  return {at(from), at(to)};
}

inline double Rms(const MemoryCapture& c, double from, double to) {
  Span w = Window(c, from, to);
  if (w.end <= w.begin) return 0;
  double sum = 0;
  for (size_t i = 2 * w.begin; i < 2 * w.end; ++i) sum += c.samples[i] * c.samples[i];
  return std::sqrt(sum / static_cast<double>(2 * (w.end - w.begin)));
}

inline float Peak(const MemoryCapture& c, double from = 0, double to = 1e9) {
  Span w = Window(c, from, to);
  float most = 0;
  for (size_t i = 2 * w.begin; i < 2 * w.end; ++i) most = std::max(most, std::abs(c.samples[i]));
  return most;
}

// The strongest frequency between lo and hi Hz in the left channel (a Hann-windowed scan in
// half-hertz steps): for the engine, its fundamental, which moves with the playback rate.
inline double DominantHz(const MemoryCapture& c, double from, double to, double lo, double hi) {
  Span w = Window(c, from, to);
  const size_t n = w.end > w.begin ? w.end - w.begin : 0;
  if (n < 16) return 0;
  constexpr double kTwoPi = 6.283185307179586;
  std::vector<double> x(n);
  for (size_t i = 0; i < n; ++i)
    x[i] = c.samples[2 * (w.begin + i)] * (0.5 - 0.5 * std::cos(kTwoPi * i / (n - 1)));
  double best = 0, bestPower = -1;
  for (double f = lo; f <= hi; f += 0.5) {
    const double k = 2 * std::cos(kTwoPi * f / kRate);  // Goertzel: one bin, no trig per sample
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
      const double s0 = x[i] + k * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    if (power > bestPower) {
      bestPower = power;
      best = f;
    }
  }
  return best;
}

}  // namespace audiotest
