#include "audio/audio_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/game_controller.h"
#include "platform/core/game_object.h"
#include "platform/vehicle/vehicle.h"
#include "scenes/shell_test_support.h"

namespace {

AudioClipPtr Tone(const char* name, float seconds = 1) {
  return AudioClip::Create(name, std::vector<float>(static_cast<size_t>(seconds * 22050), 0.25f), 1,
                           22050);
}

// A started game controller with the record's switches as given, and an audio controller with
// short clips of its own.
struct AudioWorld {
  ShellWorld world;
  GameController* game = nullptr;
  AudioController* audio = nullptr;

  AudioWorld(bool sound, bool music) {
    PlayerModel seed;
    seed.sound = sound;
    seed.music = music;
    Utility::SaveGameData(seed);
    game = world.engine.CreateObject("GameController")->AddComponent<GameController>();
    audio = AddController();
    world.engine.RunFrames(1);
  }
  AudioController* AddController() {
    AudioController* c =
        world.engine.CreateObject("AudioController")->AddComponent<AudioController>();
    c->background = Tone("garage");
    c->levelMusic = Tone("level");
    c->click = Tone("click", 0.2f);
    c->countdown = Tone("countdown");
    c->engineStart = Tone("engine_start");
    c->finish = Tone("finish");
    return c;
  }
  AudioSource& effects() { return *audio->EffectsSource; }
  AudioSource& music() { return *audio->MusicSource; }
  VehicleSettings& vehicles() { return Vehicles(world.engine).settings; }
};

// ---- the switches ------------------------------------------------------------------------------

TEST(AudioController, VolumesFollowTheRecordsSwitches) {
  struct Case {
    bool sound, music;
    float effects, musicFull, musicInLevel;
  };
  const Case cases[] = {{true, true, 1, 0.5f, 0.25f},
                        {false, true, 0, 0.5f, 0.25f},
                        {true, false, 1, 0, 0},
                        {false, false, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sound " << c.sound << ", music " << c.music);
    AudioWorld w(c.sound, c.music);
    EXPECT_EQ(w.vehicles().audio, c.sound);  // set at the controller's start
    EXPECT_FLOAT_EQ(w.effects().volume(), c.effects);
    EXPECT_FLOAT_EQ(w.music().volume(), c.musicFull);

    w.audio->ScaleMusic(1);
    w.audio->Background();
    EXPECT_TRUE(w.music().isPlaying());  // an off switch is volume 0, never a stopped channel
    EXPECT_TRUE(w.music().loop);
    EXPECT_FLOAT_EQ(w.music().volume(), c.musicFull);
    w.audio->ScaleMusic(0.5f);
    EXPECT_FLOAT_EQ(w.music().volume(), c.musicInLevel);

    w.audio->setSoundVolume(0.3f);  // a direct setting holds until the next sound
    w.audio->Click();
    EXPECT_TRUE(w.effects().isPlaying());
    EXPECT_FLOAT_EQ(w.effects().volume(), c.effects);
  }
}

TEST(AudioController, SwitchChangesActOnTheNextSoundOrMusicChange) {
  AudioWorld w(false, false);
  w.audio->Background();
  w.audio->Click();
  EXPECT_FLOAT_EQ(w.effects().volume(), 0);
  w.game->_player.sound = true;
  w.game->_player.music = true;
  EXPECT_FLOAT_EQ(w.effects().volume(), 0);  // nothing changes until something plays
  w.audio->setMusicVolume(1);                // the settings pop-up's music switch
  EXPECT_FLOAT_EQ(w.music().volume(), 1);
  w.audio->Click();
  EXPECT_FLOAT_EQ(w.effects().volume(), 1);
  w.audio->ScaleMusic(1);  // the next garage visit
  EXPECT_FLOAT_EQ(w.music().volume(), 0.5f);
}

// ---- the channels
// ----------------------------------------------------------------------------------

TEST(AudioController, ChannelsExistBeforeStartAndWithoutAGameController) {
  ShellWorld world;
  AudioController* audio =
      world.engine.CreateObject("AudioController")->AddComponent<AudioController>();
  ASSERT_TRUE(audio->EffectsSource);  // from creation, before any frame has run Start
  ASSERT_TRUE(audio->MusicSource);
  audio->click = Tone("click", 0.2f);
  audio->Click();
  EXPECT_TRUE(audio->EffectsSource->isPlaying());
  audio->setMusicVolume(0.7f);
  audio->PauseAllSound(true);
  audio->ResumeSound();
  audio->DisableSound();
  EXPECT_FALSE(audio->EffectsSource->enabled());
  audio->EnableSound();
  EXPECT_TRUE(audio->EffectsSource->enabled());
  audio->EngineStart();  // no game controller: the switches count as on
  EXPECT_TRUE(Vehicles(world.engine).settings.audio);
  world.engine.RunFrames(2);  // Start without a game controller leaves the volumes alone
  EXPECT_FLOAT_EQ(audio->MusicSource->volume(), 0.7f);
}

TEST(AudioController, EffectsCutEachOtherAndBackgroundDoesNotRestart) {
  AudioWorld w(true, true);
  w.audio->Background();
  w.world.engine.RunSeconds(0.5f);
  const float musicAt = w.music().time();
  w.audio->Background();  // already playing
  EXPECT_FLOAT_EQ(w.music().time(), musicAt);
  EXPECT_EQ(w.music().clip(), w.audio->background);

  w.audio->Countdown();
  w.world.engine.RunSeconds(0.3f);
  EXPECT_GT(w.effects().time(), 0.2f);
  w.audio->Countdown();  // the same sound again starts over
  EXPECT_FLOAT_EQ(w.effects().time(), 0);
  w.audio->Click();  // a new sound cuts the previous one
  EXPECT_EQ(w.effects().clip(), w.audio->click);
  EXPECT_EQ(w.effects().oneShotCount(), 0);

  w.audio->PauseAllSound(false);  // effects only
  EXPECT_TRUE(w.effects().isPaused());
  EXPECT_TRUE(w.music().isPlaying());
  w.audio->Click();  // a sound asked for while paused is heard, from its start
  EXPECT_TRUE(w.effects().isPlaying());
  EXPECT_FLOAT_EQ(w.effects().time(), 0);
  w.audio->PauseAllSound(true);
  EXPECT_TRUE(w.music().isPaused());
  w.audio->ResumeSound();
  EXPECT_TRUE(w.music().isPlaying());
  EXPECT_TRUE(w.effects().isPlaying());

  w.audio->Play(nullptr, false);  // a clip that did not load cuts nothing
  EXPECT_EQ(w.effects().clip(), w.audio->click);
}

TEST(AudioController, ASecondControllerIsDestroyedAndTheFirstStays) {
  AudioWorld w(true, true);
  AudioController* second = w.AddController();
  Ref<GameObject> secondObject(&second->gameObject());
  w.world.engine.RunFrames(1);
  EXPECT_EQ(AudioController::Instance, w.audio);
  EXPECT_FALSE(secondObject);
}

// ---- the car's sounds
// -----------------------------------------------------------------------------

TEST(AudioController, EngineStartObeysTheSoundSwitchAndFinishSilencesTheCar) {
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "sound on" : "sound off");
    AudioWorld w(sound, true);
    w.vehicles().audio = false;  // a finished level before
    w.audio->EngineStart();
    EXPECT_EQ(w.vehicles().audio, sound);
    EXPECT_EQ(w.effects().clip(), w.audio->engineStart);
    w.audio->Finish();
    EXPECT_FALSE(w.vehicles().audio);
    EXPECT_EQ(w.effects().clip(), w.audio->finish);
  }
}

// ---- music by place
// -------------------------------------------------------------------------------

TEST(AudioController, TheLevelSceneHasItsOwnTune) {
  AudioWorld w(true, true);
  SceneManager& scenes = w.world.engine.scenes();
  scenes.Register("3_RaceScene", [](Engine&, Scene&) {});
  scenes.Register("2_GarageScene", [](Engine&, Scene&) {});
  w.audio->Background();
  w.audio->ScaleMusic(0.5f);
  ASSERT_NE(scenes.LoadSceneNow("3_RaceScene"), nullptr);
  w.world.engine.RunFrames(2);
  EXPECT_EQ(w.music().clip(), w.audio->levelMusic);
  EXPECT_TRUE(w.music().isPlaying());
  EXPECT_FLOAT_EQ(w.music().volume(), 0.25f);  // the place changes the tune, not the level
  ASSERT_NE(scenes.LoadSceneNow("2_GarageScene"), nullptr);
  w.world.engine.RunFrames(2);
  EXPECT_EQ(w.music().clip(), w.audio->background);
}

// ---- the master volume (full-screen advertisements) ---------------------------------------------

TEST(AudioController, MasterVolumeFadesOnUnscaledTime) {
  AudioWorld w(true, true);
  Engine& engine = w.world.engine;
  w.audio->SetMasterVolume(0, 0.25f);  // an advertisement opens: mute, then the game pauses
  engine.time().timeScale = 0;
  engine.RunSeconds(0.125f);
  EXPECT_NEAR(w.audio->masterVolume(), 0.5f, 0.05f);
  engine.RunSeconds(0.15f);
  EXPECT_FLOAT_EQ(w.audio->masterVolume(), 0);

  w.audio->SetMasterVolume(1, 1);  // it closes
  engine.time().timeScale = 1;
  engine.RunSeconds(0.5f);
  EXPECT_NEAR(w.audio->masterVolume(), 0.5f, 0.05f);
  engine.RunSeconds(0.55f);
  EXPECT_FLOAT_EQ(w.audio->masterVolume(), 1);

  // A mute followed at once by an unmute: the mute ends at 0 at once, then the glide up.
  w.audio->SetMasterVolume(0, 0.25f);
  engine.RunFrames(1);
  w.audio->SetMasterVolume(1, 1);
  EXPECT_FLOAT_EQ(w.audio->masterVolume(), 0);
  engine.RunSeconds(1.05f);
  EXPECT_FLOAT_EQ(w.audio->masterVolume(), 1);

  w.audio->SetMasterVolume(0, 1);
  engine.RunSeconds(0.2f);
  w.audio->SetMasterVolume(0.4f);  // no fade: at once, and the running glide is over
  EXPECT_FLOAT_EQ(w.audio->masterVolume(), 0.4f);
  engine.RunSeconds(1);
  EXPECT_FLOAT_EQ(w.audio->masterVolume(), 0.4f);
}

}  // namespace
