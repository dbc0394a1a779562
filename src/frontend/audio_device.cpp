/*
 * Opens an SDL audio device whose callback thread pulls samples from the mixer, while AfterFrame
 * publishes the engine's voices into that same mixer from the frame's side. Open builds the object
 * and starts it, or drops it with the reason in *error. AttachAudioDevice hands a started device
 * over to the frontend, which then owns it.
 */
#include "frontend/audio_device.h"

#include <SDL2/SDL.h>

#include <spdlog/spdlog.h>

namespace {
// ~23 ms at 44.1 kHz: short enough that a sound starts with its frame, long enough not to starve.
constexpr Uint16 kDeviceFrames = 1024;
}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::string* error, int sampleRate) {
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(sampleRate));
  if (!device->Start(error)) return nullptr;
  return device;
}

// subsystem_ and device_ are set as each step succeeds, so after a failure halfway the destructor
// releases just what was obtained.
bool SdlAudioDevice::Start(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = std::string("SDL audio could not start: ") + SDL_GetError();
    return false;
  }
  subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = mixer_.sampleRate();
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = Pull;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts whatever the card wants from exactly what the mixer makes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    *error = std::string("no audio device: ") + SDL_GetError();
    return false;
  }
  spdlog::info("audio: '{}' at {} Hz, {} frames a pull", SDL_GetCurrentAudioDriver(), have.freq,
               have.samples);
  // SDL opens a device paused; the pulls begin with this call.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

SdlAudioDevice::~SdlAudioDevice() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Pull(void* self, uint8_t* stream, int len) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  MixerPullCallback(&device->mixer_, stream, len);
  // A stereo float frame takes 8 bytes, so a pull of 8192 bytes adds 1024. Relaxed order is enough
  // for a counter that guards no other data.
  device->pulled_.fetch_add(len / static_cast<int>(2 * sizeof(float)), std::memory_order_relaxed);
}

void SdlAudioDevice::AfterFrame(Engine& engine) {
  mixer_.Publish(Audio(engine), engine.time().unscaledTimeAsDouble);
}

void AttachAudioDevice(Frontend& frontend) {
  std::string error;
  std::unique_ptr<SdlAudioDevice> device = SdlAudioDevice::Open(&error);
  if (!device) {
    spdlog::warn("audio: {}; the game runs without sound", error);
    return;
  }
  frontend.SetAudioDevice(std::move(device));
}
