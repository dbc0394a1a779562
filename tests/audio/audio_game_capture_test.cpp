// The whole game heard headless: the real scenes with the shipped sounds, mixed on the simulated
// clock into memory exactly as --audio-out writes them to a file.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ads/ads_controller.h"
#include "audio/audio_capture_support.h"
#include "audio/audio_controller.h"
#include "game/game_controller.h"
#include "game/local_config.h"
#include "level/level_controller.h"
#include "platform/app/application.h"
#include "scenes/scene_registry.h"
#include "scenes/shell_test_support.h"

namespace {

using namespace audiotest;

// A returning player (both first-run questions answered) with the switches as given, started
// offline from the splash, until the garage music is asked for.
struct HeardGame {
  ShellWorld world;
  MemoryCapture* capture = nullptr;

  HeardGame(bool sound, bool music) {
    PlayerModel seed;
    seed.chooseLang = true;
    seed.chooseAge = true;
    seed.dailyReward = true;  // straight to the garage
    seed.sound = sound;
    seed.music = music;
    Utility::SaveGameData(seed);
    world.engine.application().SetReachable(false);
    RegisterStuntlineScenes(world.engine);
    capture = &Listen(world.engine);
    world.engine.scenes().LoadSceneAsync(LocalConfig::sceneName[0], LoadSceneMode::Single);
  }
  Engine& engine() { return world.engine; }
  AudioController* audio() { return AudioController::Instance; }
  bool MusicAsked() { return audio() && audio()->MusicSource && audio()->MusicSource->isPlaying(); }
  // Runs to the garage's music, then `seconds` more with a click every half second.
  bool ToTheGarage() {
    return engine().RunUntil([&] { return MusicAsked(); }, 20);
  }
  void ClickFor(float seconds) {
    for (float t = 0; t < seconds; t += 0.5f) {
      if (audio()) audio()->Click();
      engine().RunSeconds(0.5f);
    }
  }
};

TEST(GameAudio, SoundAndMusicOffIsSilenceFromStartToGarage) {
  HeardGame game(false, false);
  ASSERT_TRUE(game.ToTheGarage());
  game.ClickFor(3);
  ASSERT_GT(game.capture->seconds(), 3);
  EXPECT_EQ(Peak(*game.capture), 0.0f);
  EXPECT_EQ(game.audio()->MusicSource->clip(), game.audio()->background);  // playing, at 0
}

// Everything heard from the start to 3 s after the garage music began (one game at a time: the
// managers are singletons).
std::vector<float> Hear(bool sound, bool music, bool clicks) {
  HeardGame game(sound, music);
  EXPECT_TRUE(game.ToTheGarage());
  if (clicks)
    game.ClickFor(3);
  else
    game.engine().RunSeconds(3);
  return game.capture->samples;
}

TEST(GameAudio, WithSoundOffOnlyTheMusicIsHeard) {
  // Runs alike but for the clicks: with sound off the clicks add nothing at all, with sound on
  // they are heard over the same music.
  const std::vector<float> quiet = Hear(false, true, false);
  const std::vector<float> clicked = Hear(false, true, true);
  const std::vector<float> loud = Hear(true, true, true);
  ASSERT_GT(quiet.size(), 2u * 3 * kRate);
  ASSERT_EQ(clicked.size(), quiet.size());
  EXPECT_TRUE(clicked == quiet);
  ASSERT_EQ(loud.size(), quiet.size());
  EXPECT_FALSE(loud == quiet);

  double music = 0;  // the last second: the garage music is there
  for (size_t i = quiet.size() - 2 * kRate; i < quiet.size(); ++i) music += quiet[i] * quiet[i];
  EXPECT_GT(std::sqrt(music / (2 * kRate)), 0.02);
}

TEST(GameAudio, AFullScreenAdvertisementFadesTheGameOutAndBackIn) {
  HeardGame game(true, true);
  ASSERT_TRUE(game.ToTheGarage());
  Engine& engine = game.engine();
  engine.RunSeconds(1);
  auto level = [&](double seconds) {  // the music's loudness over the last `seconds`
    return Rms(*game.capture, game.capture->seconds() - seconds, game.capture->seconds());
  };
  const double before = level(0.5);
  ASSERT_GT(before, 0.02);

  // The advertising controller mutes the game the moment a full-screen advertisement opens:
  // out over 0.25 s while the game's time stops.
  if (!AdsController::Instance) BuildAdsController(engine);
  engine.RunFrames(1);
  AdsController* ads = AdsController::Instance;
  ASSERT_NE(ads, nullptr);
  ads->MuteGameSound();
  EXPECT_EQ(engine.time().timeScale, 0);
  engine.RunSeconds(0.3f);
  engine.RunSeconds(2);
  EXPECT_LT(level(2), 1e-4);  // silent while the advertisement is up
  // Closed: back over 1 s.
  ads->OpenGameSound();
  engine.RunSeconds(0.5f);
  const double rising = level(0.5);
  EXPECT_GT(rising, 0.1 * before);
  EXPECT_LT(rising, 0.9 * before);
  engine.RunSeconds(1);
  EXPECT_NEAR(level(0.5), before, 0.35 * before);
}

// How closely the capture from `at` on matches the clip played flat at full volume (1: the
// same wave), over its first `seconds`.
double Match(const MemoryCapture& c, size_t at, const AudioClip& clip, double seconds) {
  const std::vector<float>& pcm = clip.data();
  const double step = static_cast<double>(clip.frequency()) / kRate;
  double dot = 0, heard = 0, ours = 0;
  for (size_t i = 0; i < static_cast<size_t>(seconds * kRate) && at + i < c.frames(); ++i) {
    const double pos = step * static_cast<double>(i);
    const size_t j = static_cast<size_t>(pos);
    if (j + 1 >= pcm.size()) break;
    const double want = pcm[j] + (pcm[j + 1] - pcm[j]) * (pos - static_cast<double>(j));
    const double got = c.samples[2 * (at + i)];
    dot += want * got;
    heard += got * got;
    ours += want * want;
  }
  return heard > 0 && ours > 0 ? dot / std::sqrt(heard * ours) : 0;
}

TEST(GameAudio, TheCountdownIsHeardAtTheLevelStart) {
  HeardGame game(true, false);  // music off: the level's own sounds alone
  ASSERT_TRUE(game.ToTheGarage());
  Engine& engine = game.engine();
  ASSERT_NE(GameController::Instance, nullptr);
  GameController::Instance->StartLevel();
  ASSERT_TRUE(engine.RunUntil([] { return LevelController::Instance != nullptr; }, 10));
  AudioController* audio = game.audio();
  ASSERT_TRUE(audio->countdown);
  ASSERT_TRUE(engine.RunUntil([&] { return audio->EffectsSource->clip() == audio->countdown; }, 5));
  const size_t asked = game.capture->frames();
  engine.RunSeconds(2);

  // Quiet just before (the car waits with its engine off), then the clip itself.
  const double askedAt = static_cast<double>(asked) / kRate;
  EXPECT_LT(Peak(*game.capture, askedAt - 0.5, askedAt - 0.02), 1e-3f);
  // The device starts a new voice with the pull of the frame that asked for it (735 frames).
  size_t start = 0;
  double best = 0;
  for (size_t at = asked - 1000; at < asked - 400; ++at) {
    const double m = Match(*game.capture, at, *audio->countdown, 0.3);
    if (m > best) {
      best = m;
      start = at;
    }
  }
  EXPECT_GT(Match(*game.capture, start, *audio->countdown, 2), 0.95);

  // At the end of the countdown the engine starts, and the car is heard.
  engine.RunSeconds(2);
  EXPECT_EQ(audio->EffectsSource->clip(), audio->engineStart);
}

}  // namespace
