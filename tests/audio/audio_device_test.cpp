#include "frontend/audio_device.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/core/core.h"

namespace {

// SDL's silent driver still runs a device thread that pulls like a sound card.
struct DummyDriver {
  DummyDriver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  ~DummyDriver() { unsetenv("SDL_AUDIODRIVER"); }
};

TEST(SdlAudioDevice, ItsThreadPullsTheVoicesTheGameHandsOver) {
  DummyDriver dummy;
  std::string error;
  std::unique_ptr<SdlAudioDevice> device = SdlAudioDevice::Open(&error);
  ASSERT_TRUE(device) << error;

  Engine engine;
  engine.CreateObject("Ear")->AddComponent<AudioListener>();
  AudioSource* source = engine.CreateObject("Speaker")->AddComponent<AudioSource>();
  source->loop = true;
  source->SetClip(AudioClip::Create("tone", std::vector<float>(4410, 0.5f), 1, 44100));
  source->Play();
  engine.Tick(1.0f / 60);
  device->AfterFrame(engine);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (device->mixer().activeVoiceCount() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(device->mixer().activeVoiceCount(), 1);  // taken on SDL's thread
  EXPECT_GT(device->framesPulled(), 0);

  source->Stop();  // gone from the next hand-over: faded out and let go by the device
  engine.Tick(1.0f / 60);
  device->AfterFrame(engine);
  const int64_t pulled = device->framesPulled();
  while ((device->mixer().activeVoiceCount() != 0 || device->framesPulled() < pulled + 2048) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(device->mixer().activeVoiceCount(), 0);
  device.reset();  // closes cleanly while SDL's thread runs
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

}  // namespace
