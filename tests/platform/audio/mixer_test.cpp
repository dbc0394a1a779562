#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "mixer_test_util.h"
#include "platform/audio/mixer.h"

using namespace mixtest;

namespace {
float Peak(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX) {
  float p = 0;
  for (size_t i = from; i < std::min(to, v.size()); ++i) p = std::max(p, std::abs(v[i]));
  return p;
}
}  // namespace

TEST(Mixer, SineAtHalfVolumePeaksAtHalfInBothEars) {
  MixRig rig;
  rig.source->SetClip(Sine(441, 1));
  rig.source->SetVolume(0.5f);
  rig.source->Play();
  rig.Run(30);
  EXPECT_NEAR(Peak(rig.out), 0.5f, 1e-3f);
  // Sample-exact at a clip rate equal to the output rate: 0.5 sin(2 pi 441 t), both channels.
  for (size_t i = 0; i < rig.frames(); i += 97) {
    float expected = 0.5f * static_cast<float>(std::sin(kTwoPi * 441 * i / kRate));
    ASSERT_NEAR(rig.left(i), expected, 1e-4f) << i;
    ASSERT_EQ(rig.left(i), rig.right(i)) << i;
  }
}

TEST(Mixer, LowerRateClipIsResampledToTheSamePitch) {
  MixRig rig;
  rig.source->SetClip(Sine(441, 1, 22050));
  rig.source->Play();
  rig.Run(60);  // one second
  int crossings = 0;
  for (size_t i = 1; i < rig.frames(); ++i) crossings += (rig.left(i - 1) < 0) != (rig.left(i) < 0);
  EXPECT_NEAR(crossings, 882, 2);  // 441 cycles, two crossings each
  EXPECT_NEAR(Peak(rig.out), 1.0f, 2e-3f);
}

TEST(Mixer, PitchScalesTheLengthOfAOneTimeClip) {
  struct Case {
    float pitch;
    size_t frames;  // audible output frames of a 0.5 s clip
  } cases[] = {{1, 22050}, {2, 11025}, {0.5f, 44100}, {-1, 22051}};
  for (const Case& c : cases) {
    MixRig rig;
    rig.source->SetClip(Dc(0.5f, 0.5));
    rig.source->SetPitch(c.pitch);
    rig.source->Play();
    rig.Run(90);
    // Played backwards the clip is entered at its very end, which holds the last frame once more.
    EXPECT_NEAR(static_cast<double>(rig.AudibleFrames()), static_cast<double>(c.frames), 1)
        << "pitch " << c.pitch;
    EXPECT_FALSE(rig.source->isPlaying()) << "pitch " << c.pitch;
    EXPECT_NEAR(Peak(rig.out), 0.5f, 1e-6f);
  }
}

TEST(Mixer, LoopRunsOnWithoutASeamAcrossFramesAndPitchChanges) {
  // Ten whole cycles of 100 Hz: played at pitch 1.5 the loop must be a clean 150 Hz sine.
  MixRig rig;
  rig.source->SetClip(Sine(100, 0.1));
  rig.source->loop = true;
  rig.source->SetPitch(1.5f);
  rig.source->Play();
  rig.Run(120);
  ASSERT_EQ(rig.frames(), 120u * kFrameSamples);
  float worst = 0;
  for (size_t i = 0; i < rig.frames(); ++i)
    worst = std::max(
        worst, std::abs(rig.left(i) - static_cast<float>(std::sin(kTwoPi * 150 * i / kRate))));
  EXPECT_LT(worst, 1e-3f);
  EXPECT_TRUE(rig.source->isPlaying());

  // The pitch moving every frame (an engine revving) must not break the wave: no step between
  // neighbouring samples steeper than the highest frequency reached allows.
  MixRig rev;
  rev.source->SetClip(Sine(100, 0.1));
  rev.source->loop = true;
  rev.source->Play();
  rev.Run(120, [&](int f) { rev.source->SetPitch(1.0f + f / 60.0f); });
  const float steepest = static_cast<float>(kTwoPi * 300 / kRate);
  for (size_t i = 1; i < rev.frames(); ++i)
    ASSERT_LE(std::abs(rev.left(i) - rev.left(i - 1)), steepest * 1.01f) << i;
}

TEST(Mixer, MasterVolumeSilencesAndFadesWithoutSteps) {
  MixRig quiet;
  Audio(quiet.engine).SetVolume(0);
  quiet.source->SetClip(Dc(1, 1));
  quiet.source->loop = true;
  quiet.source->Play();
  quiet.Run(20);
  EXPECT_EQ(Peak(quiet.out), 0.0f);

  // A one-second fade from full to nothing, one volume step per frame, as a tween does it.
  MixRig fade;
  fade.source->SetClip(Dc(1, 1));
  fade.source->loop = true;
  fade.source->Play();
  fade.Run(61, [&](int f) { Audio(fade.engine).SetVolume(1 - f / 60.0f); });
  float largestStep = 0;
  for (size_t i = 1; i < fade.frames(); ++i) {
    ASSERT_LE(fade.left(i), fade.left(i - 1) + 1e-6f) << i;  // only ever going down
    largestStep = std::max(largestStep, fade.left(i - 1) - fade.left(i));
  }
  EXPECT_LT(largestStep, 1e-3f);  // spread over samples, not a jump per frame
  EXPECT_NEAR(fade.left(30 * kFrameSamples + kFrameSamples - 1), 0.5f, 1e-3f);
  EXPECT_EQ(fade.left(fade.frames() - 1), 0.0f);
}

TEST(Mixer, PauseFadesOutAndResumesWhereItStopped) {
  MixRig rig;
  const int clipFrames = kRate;  // a ramp, so the value tells the position in the clip
  rig.source->SetClip(MakeClip("ramp", clipFrames, kRate, [](int i) { return i / 44100.0f; }));
  rig.source->Play();
  rig.Run(10);
  Audio(rig.engine).pause = true;
  rig.Run(10);
  const size_t pausedAt = 10 * kFrameSamples;
  EXPECT_EQ(rig.left(pausedAt + kFrameSamples), 0.0f);  // silent within a frame
  for (size_t i = pausedAt; i < pausedAt + kFrameSamples; ++i)
    ASSERT_LE(std::abs(rig.left(i) - rig.left(i - 1)), 2e-3f) << "a click at " << i;
  Audio(rig.engine).pause = false;
  rig.Run(10);
  // Back where it held (10 frames into the clip), faded in rather than jumping there.
  const size_t resumed = 20 * kFrameSamples;
  EXPECT_LT(rig.left(resumed), 0.01f);
  EXPECT_NEAR(rig.left(resumed + kFrameSamples), (10 + 1) * kFrameSamples / 44100.0f, 2e-3f);
}

TEST(Mixer, DistanceAndSideShapeTheGains) {
  struct Case {
    Vector3 at;
    AudioRolloffMode mode;
    float left, right;
  } cases[] = {
      {{0, 0, 1}, AudioRolloffMode::Logarithmic, 1, 1},
      {{0, 0, 2}, AudioRolloffMode::Logarithmic, 0.5f, 0.5f},
      {{0, 0, -4}, AudioRolloffMode::Logarithmic, 0.25f, 0.25f},
      {{0, 0, 6}, AudioRolloffMode::Linear, 0.5f, 0.5f},       // halfway from 1 to 11
      {{0, 0, 50}, AudioRolloffMode::Linear, 0, 0},            // beyond the maximum
      {{2, 0, 0}, AudioRolloffMode::Logarithmic, 0.1f, 0.5f},  // on the right: far ear a fifth
      {{-2, 0, 0}, AudioRolloffMode::Logarithmic, 0.5f, 0.1f},
  };
  for (const Case& c : cases) {
    MixRig rig;
    rig.speaker->transform().SetPosition(c.at);
    rig.source->SetSpatialBlend(1);
    rig.source->rolloffMode = c.mode;
    rig.source->maxDistance = c.mode == AudioRolloffMode::Linear ? 11 : 500;
    rig.source->SetClip(Dc(1, 1));
    rig.source->loop = true;
    rig.source->Play();
    rig.Run(3);
    size_t last = rig.frames() - 1;
    EXPECT_NEAR(rig.left(last), c.left, 1e-4f) << c.at.x << "," << c.at.z;
    EXPECT_NEAR(rig.right(last), c.right, 1e-4f) << c.at.x << "," << c.at.z;
  }
  // Sides follow the listener: turned round, the source on the right is heard on the left.
  MixRig turned;
  turned.ear->transform().SetRotation(Quaternion::Euler(0, 180, 0));
  turned.speaker->transform().SetPosition({2, 0, 0});
  turned.source->SetSpatialBlend(1);
  turned.source->SetClip(Dc(1, 1));
  turned.source->loop = true;
  turned.source->Play();
  turned.Run(3);
  EXPECT_NEAR(turned.left(turned.frames() - 1), 0.5f, 1e-4f);
  EXPECT_NEAR(turned.right(turned.frames() - 1), 0.1f, 1e-4f);
}

TEST(Mixer, RestartAndSeekJumpWhileOneShotsLayer) {
  auto ramp = MakeClip("ramp", kRate, kRate, [](int i) { return i / 44100.0f; });
  struct Case {
    const char* what;
    std::function<void(AudioSource&)> act;
    float expected;  // clip value right after the act takes effect
  } cases[] = {
      {"Play again", [](AudioSource& s) { s.Play(); }, 0},
      {"SetTime", [](AudioSource& s) { s.SetTime(0.5f); }, 0.5f},
  };
  for (const Case& c : cases) {
    MixRig rig;
    rig.source->SetClip(ramp);
    rig.source->Play();
    rig.Run(10);
    c.act(*rig.source);
    rig.Run(2);
    // Once the old place has faded out (and a seek has faded in), only the new place sounds.
    size_t at = 10 * kFrameSamples + 300;
    EXPECT_NEAR(rig.left(at), c.expected + 300 / 44100.0f, 1e-4f) << c.what;
  }

  // Two one-shots of one clip on one source, started apart, are two voices that add up.
  MixRig shots;
  auto quarter = Dc(0.25f, 0.5);
  shots.source->PlayOneShot(quarter);
  shots.Run(10);
  shots.source->PlayOneShot(quarter);
  shots.Run(30);
  EXPECT_NEAR(shots.left(5 * kFrameSamples), 0.25f, 1e-6f);
  EXPECT_NEAR(shots.left(15 * kFrameSamples), 0.5f, 1e-6f);
  EXPECT_NEAR(shots.left(35 * kFrameSamples), 0.25f, 1e-6f);  // the first has ended
}

TEST(Mixer, AdvanceKeepsTheSamePlaceAsMixing) {
  MixRig heard, skipped;
  for (MixRig* r : {&heard, &skipped}) {
    r->source->SetClip(Sine(100, 0.1));
    r->source->loop = true;
    r->source->SetPitch(1.3f);
    r->source->Play();
  }
  std::vector<float> block(2 * kFrameSamples);
  for (int f = 0; f < 40; ++f) {
    for (MixRig* r : {&heard, &skipped})
      r->mixer.Publish(Audio(r->engine), r->engine.time().unscaledTimeAsDouble);
    heard.mixer.Mix(block.data(), kFrameSamples);
    skipped.mixer.Advance(kFrameSamples);
    for (MixRig* r : {&heard, &skipped}) r->engine.Tick(kDt);
  }
  heard.Run(1);
  skipped.Run(1);
  for (size_t i = 0; i < heard.out.size(); ++i)
    ASSERT_NEAR(heard.out[i], skipped.out[i], 1e-4f) << i;
}

TEST(Mixer, ClipsStayAliveUntilTheDeviceHasMovedPast) {
  MixRig rig;
  std::weak_ptr<const AudioClip> first;
  {
    auto clip = Dc(0.5f, 1);
    first = clip;
    rig.source->SetClip(clip);
  }
  rig.source->Play();
  std::vector<float> block(2 * 256);
  rig.mixer.Publish(Audio(rig.engine), 0);
  rig.mixer.Mix(block.data(), 256);   // the device now reads the first clip
  rig.source->SetClip(Dc(0.25f, 1));  // and the game lets go of it
  rig.source->Play();
  rig.mixer.Publish(Audio(rig.engine), 0);
  EXPECT_FALSE(first.expired());     // the device has not seen the change yet
  rig.mixer.Mix(block.data(), 100);  // it has, but the first clip is still fading out
  rig.mixer.Publish(Audio(rig.engine), 0);
  EXPECT_FALSE(first.expired());
  rig.mixer.Mix(block.data(), 200);  // the fade is over
  rig.mixer.Publish(Audio(rig.engine), 0);
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(rig.mixer.retainedClipCount(), 1u);
}

// The device on its own thread, as with a sound card, while the game replaces clips every
// frame and lets the old ones go. Under AddressSanitizer a clip freed too early is caught here.
TEST(Mixer, DeviceThreadMixesWhileTheGamePublishes) {
  MixRig rig;
  rig.source->loop = true;
  std::atomic<bool> stop{false};
  std::atomic<long> passes{0};
  std::atomic<bool> bad{false};
  std::thread device([&] {
    std::vector<float> block(2 * 256);
    while (!stop.load()) {
      rig.mixer.Mix(block.data(), 256);
      for (float s : block)
        if (!std::isfinite(s) || std::abs(s) > 1) bad = true;
      passes.fetch_add(1);
    }
  });
  for (int f = 0; f < 600; ++f) {
    rig.source->SetClip(Sine(200 + f, 0.05));
    rig.source->Play();
    if (f % 7 == 0) rig.source->PlayOneShot(Dc(0.3f, 0.02));
    rig.mixer.Publish(Audio(rig.engine), rig.engine.time().unscaledTimeAsDouble);
    rig.engine.Tick(kDt);
    if (f % 50 == 0) std::this_thread::yield();
  }
  // Two more passes take the last snapshot and finish any fade; then one more publish lets go.
  long seen = passes.load();
  while (passes.load() < std::max(20L, seen + 2)) std::this_thread::yield();
  rig.mixer.Publish(Audio(rig.engine), rig.engine.time().unscaledTimeAsDouble);
  stop = true;
  device.join();
  EXPECT_FALSE(bad);
  EXPECT_LE(rig.mixer.retainedClipCount(), 3u);  // let go as the device moved on, not hoarded
}

TEST(MixerPullCallback, FillsADeviceBufferOfFloats) {
  MixRig rig;
  rig.source->SetClip(Dc(0.5f, 1));
  rig.source->Play();
  rig.mixer.Publish(Audio(rig.engine), 0);
  std::vector<float> stream(2 * 64, -7);
  MixerPullCallback(&rig.mixer, reinterpret_cast<uint8_t*>(stream.data()),
                    static_cast<int>(stream.size() * sizeof(float)));
  for (float s : stream) ASSERT_EQ(s, 0.5f);
  MixerPullCallback(nullptr, reinterpret_cast<uint8_t*>(stream.data()), 16);  // no mixer: silence
  EXPECT_EQ(stream[0], 0.0f);
}
