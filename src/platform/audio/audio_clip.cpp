/*
 * Turns raw samples into a shared clip that cannot be changed afterwards. Create checks the shape
 * before it touches the data, silences bad samples, and only then moves the name and samples into
 * the new object.
 */
#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/audio/audio.h"

std::shared_ptr<const AudioClip> AudioClip::Create(std::string name, std::vector<float> samples,
                                                   int channels, int frequency) {
  if (channels != 1 && channels != 2) {
    spdlog::error("AudioClip '{}': {} channels; only mono and stereo clips are supported", name,
                  channels);
    return nullptr;
  }
  if (frequency <= 0) {
    spdlog::error("AudioClip '{}': sample rate {} is not positive", name, frequency);
    return nullptr;
  }
  // The channel check above also rules out a division by zero here. Five stereo samples leave a
  // remainder of 1 and are refused.
  if (samples.size() % static_cast<size_t>(channels) != 0) {
    spdlog::error("AudioClip '{}': {} samples do not make whole {}-channel frames", name,
                  samples.size(), channels);
    return nullptr;
  }
  size_t frames = samples.size() / static_cast<size_t>(channels);
  // frames_ is an int, so this bound keeps the cast below from overflowing.
  if (frames > static_cast<size_t>(INT32_MAX)) {
    spdlog::error("AudioClip '{}': {} frames is too long", name, frames);
    return nullptr;
  }
  size_t bad = 0;
  // Any sum that includes a NaN is NaN, so one bad sample could spoil whatever is mixed with it.
  for (float& s : samples)
    if (!std::isfinite(s)) {
      s = 0;
      ++bad;
    }
  if (bad > 0) spdlog::warn("AudioClip '{}': {} non-finite samples replaced by silence", name, bad);
  // The constructor is private, which std::make_shared could not call. The pointer stays non-const
  // until the return, so the fields can be filled in.
  auto clip = std::shared_ptr<AudioClip>(new AudioClip());
  clip->name_ = std::move(name);
  clip->data_ = std::move(samples);
  clip->channels_ = channels;
  clip->frequency_ = frequency;
  clip->frames_ = static_cast<int>(frames);
  return clip;
}
