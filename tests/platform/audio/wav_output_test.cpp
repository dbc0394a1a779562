/*
 * Drives the engine without a window and checks the sound that leaves the mixer, as bytes in a WAV
 * file and as a count of frames pulled. An output is built on the pump's mixer and handed to the
 * pump, which draws sound as the engine runs. Length follows simulated time, 735 frames per 1/60
 * s, so sizes are compared exactly. The pump is closed before a capture is read back, as the
 * header sizes are patched then.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/cli.h"
#include "mixer_test_util.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/wav.h"

using namespace mixtest;

namespace {
uint32_t HeaderField(const std::filesystem::path& file, std::streamoff at) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(at);
  // Zeroed first, so a file that ends early yields zero bytes here instead of stale ones.
  uint8_t b[4] = {};
  in.read(reinterpret_cast<char*>(b), 4);
  // Lowest byte first, as WAV stores its numbers. The top byte is widened to unsigned before the
  // shift, since 128 or more shifted by 24 does not fit an int.
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}
}  // namespace

TEST(WavFileOutput, HeadlessCaptureHoldsExactlyTheSimulatedTime) {
  struct Case {
    int frames;
    float dt;
    int64_t expected;  // output frames
  } cases[] = {{90, 1.0f / 60, 90 * 735}, {45, 1.0f / 30, 45 * 1470}, {600, 1.0f / 60, 441000}};
  for (const Case& c : cases) {
    ScratchDir dir;
    const auto file = dir.path() / "capture.wav";
    {
      Engine engine;
      AudioPump& pump = AttachAudio(engine);
      std::string error;
      auto out = WavFileOutput::Open(pump.mixer(), file, &error);
      ASSERT_TRUE(out) << error;
      pump.SetOutput(std::move(out));
      engine.CreateObject("Ear")->AddComponent<AudioListener>();
      AudioSource* src = engine.CreateObject("Speaker")->AddComponent<AudioSource>();
      // 441 Hz at 44.1 kHz is exactly 100 samples a cycle, so sample 25 hits the crest and the
      // peak below is the volume, 0.5. The clip holds 220.5 cycles and so loops at a zero
      // crossing.
      src->SetClip(Sine(441, 0.5));
      src->SetVolume(0.5f);
      src->loop = true;
      src->Play();
      engine.RunFrames(c.frames, c.dt);
      EXPECT_EQ(pump.output()->framesPulled(), c.expected);
      EXPECT_TRUE(pump.Close());
    }
    // Four bytes a frame: two channels of 16 bits. The first case gives 90 * 735 = 66150 frames,
    // or 264600 bytes after the header.
    EXPECT_EQ(std::filesystem::file_size(file), kWavHeaderBytes + 4 * c.expected);
    EXPECT_EQ(HeaderField(file, 40), 4 * c.expected);  // patched on close
    EXPECT_EQ(HeaderField(file, 4), 36 + 4 * c.expected);
    WavLoad back = LoadWavClip(file);
    ASSERT_TRUE(back.clip) << back.error;
    EXPECT_EQ(back.clip->channels(), 2);
    EXPECT_EQ(back.clip->frequency(), 44100);
    EXPECT_EQ(back.clip->samples(), c.expected);
    float peak = 0;
    for (float s : back.clip->data()) peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.5f, 2e-3f);
  }
}

TEST(WavFileOutput, UnwritablePlaceIsAnErrorUpFront) {
  Mixer mixer;
  std::string error;
  EXPECT_EQ(WavFileOutput::Open(mixer, "/nonexistent-dir/x.wav", &error), nullptr);
  EXPECT_NE(error.find("cannot create '/nonexistent-dir/x.wav'"), std::string::npos) << error;
}

TEST(NullAudioOutput, AdvancesVoicesThatNobodyHears) {
  Engine engine;
  AudioPump& pump = AttachAudio(engine);
  pump.SetOutput(std::make_unique<NullAudioOutput>(pump.mixer()));
  engine.CreateObject("Ear")->AddComponent<AudioListener>();
  AudioSource* src = engine.CreateObject("Speaker")->AddComponent<AudioSource>();
  src->SetClip(Dc(0.5f, 0.25));
  src->Play();
  engine.RunFrames(5);
  // Five frames pull 3675 of the clip's 11025 samples, so the voice is still playing.
  EXPECT_EQ(pump.mixer().activeVoiceCount(), 1);
  engine.RunFrames(20);  // well past the clip's end: the device let it go too
  EXPECT_EQ(pump.mixer().activeVoiceCount(), 0);
  EXPECT_EQ(pump.output()->framesPulled(), 25 * 735);
}

TEST(CommandLine, AudioOutWritesTheRunsSound) {
  ScratchDir dir;
  const auto file = dir.path() / "run.wav";
  std::ostringstream out, err;
  int code = RunCommandLine({"--headless", "--frames", "30", "--data-dir",
                             (dir.path() / "data").string(), "--audio-out", file.string()},
                            out, err);
  ASSERT_EQ(code, 0) << err.str();
  EXPECT_EQ(std::filesystem::file_size(file), kWavHeaderBytes + 4 * 30 * 735);

  std::ostringstream out2, err2;
  code =
      RunCommandLine({"--headless", "--frames", "3", "--data-dir", (dir.path() / "data").string(),
                      "--audio-out", (dir.path() / "missing" / "x.wav").string()},
                     out2, err2);
  // The "missing" folder was never created, so the run must end with a failure code.
  EXPECT_EQ(code, 1);
  EXPECT_NE(err2.str().find("stuntline: cannot create"), std::string::npos) << err2.str();
}
