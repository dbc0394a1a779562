#pragma once
// Where mixed sound goes. Headless outputs are pulled from the game thread at the simulated
// clock's rate, so a run of N frames of dt seconds yields exactly round(N x dt x rate) frames;
// a real device pulls the mixer from its own thread instead (MixerPullCallback in mixer.h).
//
// Source: audio_output.cpp.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/core/engine.h"

// ==== Outputs ====================================================================================

class AudioOutput {
 public:
  explicit AudioOutput(Mixer& mixer) : mixer_(mixer) {}
  virtual ~AudioOutput() = default;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  void Advance(double seconds);          // pulls the frames that this much time adds up to
  virtual bool Close() { return true; }  // finishes; false when anything failed (logged)
  int64_t framesPulled() const { return pulled_; }  // output frames so far
  Mixer& mixer() { return mixer_; }

 protected:
  virtual void Pull(int frames) = 0;  // called with at most kPullChunk frames

  static constexpr int kPullChunk = 1024;

 private:
  Mixer& mixer_;
  double elapsed_ = 0;  // seconds asked for since the start
  int64_t pulled_ = 0;
};

// Headless without a file: nothing is rendered, but every voice moves on as if heard.
class NullAudioOutput : public AudioOutput {
 public:
  using AudioOutput::AudioOutput;

 protected:
  void Pull(int frames) override { mixer().Advance(frames); }
};

// 16-bit PCM stereo at the mixer's rate. The header carries sizes of 0 until Close patches them.
class WavFileOutput : public AudioOutput {
 public:
  // Null with *error when the file cannot be created.
  static std::unique_ptr<WavFileOutput> Open(Mixer& mixer, const std::filesystem::path& path,
                                             std::string* error);
  ~WavFileOutput() override;
  bool Close() override;
  const std::filesystem::path& path() const { return path_; }

 protected:
  void Pull(int frames) override;

 private:
  WavFileOutput(Mixer& mixer, std::filesystem::path path, std::FILE* file);
  void Failed(const char* what);

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
  bool full_ = false;  // reached the 4 GiB a WAV file can describe
  std::vector<float> mixBuffer_;
  std::vector<uint8_t> pcmBuffer_;
};

// ==== Engine hook ================================================================================

// Hands the engine's voices to the mixer each frame (in the Draw slot, after LateUpdate) and,
// when it has one, pulls the headless output for that frame's unscaled time.
class AudioPump : public EngineSystem {
 public:
  explicit AudioPump(int sampleRate = 44100) : mixer_(sampleRate) {}
  ~AudioPump() override;

  Mixer& mixer() { return mixer_; }
  void SetOutput(std::unique_ptr<AudioOutput> output);  // replaces (and closes) the current one
  AudioOutput* output() { return output_.get(); }
  bool Close();  // closes the output; false when it failed

  void Draw(Engine& engine) override;

 private:
  Mixer mixer_;
  std::unique_ptr<AudioOutput> output_;
};

AudioPump& AttachAudio(Engine& engine, int sampleRate = 44100);  // added on first use
