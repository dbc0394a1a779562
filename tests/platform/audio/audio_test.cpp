#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/core/log.h"

namespace {
// A mono clip of `seconds` at 100 frames per second: enough resolution for timing tests.
AudioClipPtr Clip(const char* name, float seconds) {
  return AudioClip::Create(name, std::vector<float>(static_cast<size_t>(seconds * 100), 0.25f), 1,
                           100);
}

struct AudioRig {
  Engine engine;
  GameObject* obj = engine.CreateObject("Effects");
  AudioSource* src = nullptr;
  AudioClipPtr second = Clip("click", 1);
  AudioRig() {
    src = obj->AddComponent<AudioSource>();
    src->SetClip(second);
  }
};
}  // namespace

TEST(AudioClip, ShapeIsChecked) {
  auto mono = AudioClip::Create("tick", std::vector<float>(22050), 1, 44100);
  ASSERT_NE(mono, nullptr);
  EXPECT_FLOAT_EQ(mono->length(), 0.5f);
  auto stereo = AudioClip::Create("music", std::vector<float>(88200), 2, 44100);
  ASSERT_NE(stereo, nullptr);
  EXPECT_EQ(stereo->samples(), 44100);
  EXPECT_FLOAT_EQ(stereo->length(), 1.0f);

  LogCapture log;
  EXPECT_EQ(AudioClip::Create("surround", std::vector<float>(60), 6, 44100), nullptr);
  EXPECT_EQ(AudioClip::Create("norate", std::vector<float>(10), 1, 0), nullptr);
  EXPECT_EQ(AudioClip::Create("torn", std::vector<float>(11), 2, 44100), nullptr);
  EXPECT_TRUE(log.Contains("AudioClip 'surround'"));
  EXPECT_TRUE(log.Contains("AudioClip 'torn'"));
  auto damaged =
      AudioClip::Create("nan", {0.5f, std::numeric_limits<float>::quiet_NaN(), INFINITY}, 1, 100);
  ASSERT_NE(damaged, nullptr);
  EXPECT_EQ(damaged->data(), (std::vector<float>{0.5f, 0, 0}));
  EXPECT_TRUE(log.Contains("2 non-finite samples"));
}

TEST(AudioSource, PlayStopAndLoopOnTheVirtualClock) {
  AudioRig rig;
  AudioSource* src = rig.src;
  EXPECT_FALSE(src->isPlaying());  // no clip at enable time: playOnAwake had nothing to play
  src->Play();
  rig.engine.RunSeconds(0.5f);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.5f, 1e-4f);
  rig.engine.RunSeconds(0.45f);
  EXPECT_TRUE(src->isPlaying());
  rig.engine.RunSeconds(0.1f);  // past the end of the 1 s clip
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(src->time(), 0);

  src->loop = true;
  src->Play();
  rig.engine.time().timeScale = 0;  // game time stops; sound does not
  rig.engine.RunSeconds(1.25f);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.25f, 1e-3f);
  src->Play();  // playing already: back to the start
  EXPECT_EQ(src->time(), 0);
  src->Stop();
  EXPECT_FALSE(src->isPlaying());

  src->loop = false;
  src->SetPitch(2);
  src->Play();
  rig.engine.RunSeconds(0.51f);
  EXPECT_FALSE(src->isPlaying());
  src->SetPitch(-1);  // backwards from the end
  src->Play();
  EXPECT_FLOAT_EQ(src->time(), 1);
  rig.engine.RunSeconds(0.25f);
  EXPECT_NEAR(src->time(), 0.75f, 1e-3f);
  rig.engine.RunSeconds(0.8f);
  EXPECT_FALSE(src->isPlaying());
}

TEST(AudioSource, PauseHoldsThePlace) {
  AudioRig rig;
  AudioSource* src = rig.src;
  src->Play();
  rig.engine.RunSeconds(0.3f);
  src->Pause();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_TRUE(src->isPaused());
  rig.engine.RunSeconds(2);
  EXPECT_NEAR(src->time(), 0.3f, 1e-4f);
  EXPECT_TRUE(Audio(rig.engine).Voices().empty());  // a held source is not sounding
  src->UnPause();
  rig.engine.RunSeconds(0.2f);
  EXPECT_NEAR(src->time(), 0.5f, 1e-4f);
  src->Pause();
  src->Play();  // resumes, does not restart
  EXPECT_NEAR(src->time(), 0.5f, 1e-4f);
  EXPECT_TRUE(src->isPlaying());

  // The listener's pause holds every source but one told to ignore it.
  AudioSource* ui = rig.obj->AddComponent<AudioSource>();
  ui->ignoreListenerPause = true;
  ui->SetClip(Clip("tick", 2));
  ui->Play();
  Audio(rig.engine).pause = true;
  rig.engine.RunSeconds(0.25f);
  EXPECT_NEAR(src->time(), 0.5f, 1e-4f);
  EXPECT_NEAR(ui->time(), 0.25f, 1e-4f);
  Audio(rig.engine).pause = false;

  // Switching the component off stops it; on again with playOnAwake plays from the start.
  src->SetEnabled(false);
  EXPECT_FALSE(src->isPlaying());
  src->Play();  // a disabled source stays quiet
  EXPECT_FALSE(src->isPlaying());
  src->SetEnabled(true);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(src->time(), 0);
  src->SetClip(Clip("other", 1));  // a new clip stops the old one
  EXPECT_FALSE(src->isPlaying());
}

TEST(AudioSource, OneShotsAndVoices) {
  AudioRig rig;
  AudioSource* src = rig.src;
  src->SetVolume(0.8f);
  src->loop = true;
  src->Play();
  src->PlayOneShot(Clip("coin", 0.2f), 0.5f);
  src->PlayOneShot(Clip("star", 0.5f));
  src->PlayOneShot(nullptr);  // ignored
  auto voices = Audio(rig.engine).Voices();
  ASSERT_EQ(voices.size(), 3u);
  EXPECT_EQ(voices[0].clip, rig.second);
  EXPECT_TRUE(voices[0].loop);
  EXPECT_FALSE(voices[0].oneShot);
  EXPECT_FLOAT_EQ(voices[1].volume, 0.4f);
  EXPECT_TRUE(voices[1].oneShot);
  EXPECT_FLOAT_EQ(voices[2].volume, 0.8f);
  EXPECT_EQ(voices[0].gain, 0);  // nobody listening

  rig.engine.RunSeconds(0.3f);  // the 0.2 s coin ended by itself
  EXPECT_EQ(src->oneShotCount(), 1);
  EXPECT_TRUE(src->isPlaying());
  src->Stop();
  EXPECT_EQ(src->oneShotCount(), 0);

  src->Play();
  Audio(rig.engine).SetVolume(0.5f);
  EXPECT_FLOAT_EQ(Audio(rig.engine).Voices()[0].volume, 0.4f);
  src->mute = true;
  EXPECT_EQ(Audio(rig.engine).Voices()[0].volume, 0);
  EXPECT_GT(src->time(), -1);  // still running while muted
  Audio(rig.engine).SetVolume(7);
  EXPECT_EQ(Audio(rig.engine).volume(), 1);
  src->SetVolume(-2);
  EXPECT_EQ(src->volume(), 0);
}

TEST(AudioListener, OneActiveAndDistanceFallOff) {
  AudioRig rig;
  Engine& engine = rig.engine;
  LogCapture log;
  GameObject* camA = engine.CreateObject("UICamera");
  auto* a = camA->AddComponent<AudioListener>();
  EXPECT_FALSE(log.Contains("audio listeners"));
  GameObject* camB = engine.CreateObject("Trip_Camera");
  auto* b = camB->AddComponent<AudioListener>();
  EXPECT_TRUE(log.Contains("2 audio listeners"));
  EXPECT_EQ(Audio(engine).activeListener(), a);
  a->SetEnabled(false);
  EXPECT_EQ(Audio(engine).activeListener(), b);
  a->SetEnabled(true);  // back, but b came first now
  EXPECT_EQ(Audio(engine).activeListener(), b);
  engine.Destroy(camB);
  engine.RunFrames(1);
  EXPECT_EQ(Audio(engine).activeListener(), a);

  // A fully 3D source twice its minimum distance away is heard at half volume (inverse
  // distance); a flat one at full volume wherever it is.
  AudioSource* src = rig.src;
  src->minDistance = 5;
  src->Play();
  rig.obj->transform().SetPosition({10, 0, 0});
  EXPECT_FLOAT_EQ(Audio(engine).Voices()[0].gain, 1);
  src->SetSpatialBlend(1);
  EXPECT_NEAR(Audio(engine).Voices()[0].gain, 0.5f, 1e-5f);
  src->rolloffMode = AudioRolloffMode::Linear;
  src->maxDistance = 15;
  EXPECT_NEAR(Audio(engine).Voices()[0].gain, 0.5f, 1e-5f);
  rig.obj->transform().SetPosition({100, 0, 0});
  EXPECT_EQ(Audio(engine).Voices()[0].gain, 0);
  src->SetSpatialBlend(0.5f);
  EXPECT_NEAR(Audio(engine).Voices()[0].gain, 0.5f, 1e-5f);
}
