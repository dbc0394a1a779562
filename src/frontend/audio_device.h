#pragma once
// The window's sound: an SDL audio device that pulls the mixer from SDL's own thread, fed with
// the engine's voices after every drawn frame. Without a sound card (or with SDL's audio
// subsystem unable to start) the game runs on silently, with one warning.
//
// Source: audio_device.cpp.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "frontend/frontend.h"
#include "platform/audio/mixer.h"

class SdlAudioDevice : public AudioDevice {
 public:
  // Null with *error when no device could be opened.
  static std::unique_ptr<SdlAudioDevice> Open(std::string* error, int sampleRate = 44100);
  ~SdlAudioDevice() override;  // closes the device (its thread stops) before the mixer goes
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  void AfterFrame(Engine& engine) override;  // this frame's voices to the mixer
  const Mixer& mixer() const { return mixer_; }
  int64_t framesPulled() const { return pulled_.load(std::memory_order_relaxed); }  // by SDL

 private:
  explicit SdlAudioDevice(int sampleRate) : mixer_(sampleRate) {}
  bool Start(std::string* error);
  static void Pull(void* self, uint8_t* stream, int len);  // SDL's thread

  Mixer mixer_;
  uint32_t device_ = 0;  // SDL_AudioDeviceID; 0: none
  bool subsystem_ = false;
  std::atomic<int64_t> pulled_{0};
};

// Opens it for the frontend; on failure the reason is logged and the window has no sound.
void AttachAudioDevice(Frontend& frontend);
