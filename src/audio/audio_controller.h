#pragma once
// AudioController: the game's music and sound effects, on two channels of its own object: one
// looping music channel and one effects channel that plays one clip at a time (a new sound cuts
// the last). Every other part of the game asks it for a named sound instead of handling clips.
// The record's `music` and `sound` switches decide the volumes each time something plays; an off
// switch means volume 0, never a stopped channel.
//
// It lives in the main scene for the whole run; callers test AudioController::Instance first.
// The channels exist from the moment the controller is added, so a sound asked for before its
// Start plays (at the volume the switches give) instead of failing.

#include <string_view>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

class Engine;
class Scene;
struct VehicleSettings;

class AudioController : public Component {
 public:
  static inline AudioController* Instance = nullptr;  // the registered controller; null when none

  // ---- channels and settings ------------------------------------------------------------------
  Ref<AudioSource> EffectsSource;  // effects channel, made when the controller is added
  Ref<AudioSource> MusicSource;    // music channel, made when the controller is added
  float LowPitchRange = 0.95f;     // kept for the scene's sake; read by no operation
  float HighPitchRange = 1.05f;
  VehicleSettings* vehicleSetting = nullptr;  // whose audio flag follows `sound`; engine's if unset

  // ---- clips (assets/audio/<name>.wav) ----------------------------------------------------------
  AudioClipPtr background;  // the garage music
  AudioClipPtr levelMusic;  // the level's tune, swapped in while the level scene is active
  AudioClipPtr car_unlock, checkpoint, click, coin_collect, countdown, engineStart, error, fail,
      finish, impact, popup_close, popup_open, star, wow, reward, coin_tick, spinner;

  // ---- channels ---------------------------------------------------------------------------------
  void Play(AudioClipPtr clip, bool loop);  // effects channel takes the clip; volume from `sound`
  void StopSound();                         // stops the effects channel
  void StopMusic();                         // stops the music channel
  void PlayMusic(AudioClipPtr clip);        // loops it at 0.5 x scale, or 0 with `music` off
  void Background();                        // the garage music, unless music is already playing
  void ScaleMusic(float scale);             // music volume = (0.5 or 0 from `music`) x scale
  void setMusicVolume(float volume);        // sets the music channel's volume directly
  void setSoundVolume(float volume);        // sets the effects channel's volume directly
  void PauseAllSound(bool bg);              // pauses effects, and music too when bg
  void ResumeSound();                       // resumes both channels
  void EnableSound();                       // switches both channel components on
  void DisableSound();                      // switches both channel components off

  // ---- the game's master volume (the full-screen advertisements mute and restore it) ------------
  // A running fade is completed first (ends at once at its end value), then the volume glides
  // from where it is to `volume` over `fadeSeconds` of unscaled time; 0 seconds sets it at once.
  void SetMasterVolume(float volume, float fadeSeconds = 0);
  float masterVolume() const;

  // ---- named sounds: each Play(clip, false) -----------------------------------------------------
  void Click();
  void PopupClose();
  void PopupOpen();
  void Reward();
  void CoinTick();
  void Spinner();
  void CarUnlock();
  void Checkpoint();
  void Star();
  void Wow();
  void EngineStart();  // also switches the vehicle sounds on (with `sound` on)
  void Finish();       // also switches the vehicle sounds off
  void CoinCollect();
  void Countdown();
  void Error();
  void Fail();
  void Impact();

  // ---- what the switches give now -----------------------------------------------------------
  float MusicLevel() const;  // 0.5 with `music` on (or no game controller), else 0
  float SoundLevel() const;  // 1 with `sound` on (or no game controller), else 0

  // ---- hooks ----------------------------------------------------------------------------------
  void Awake() override;      // registers (or destroys a second copy's object), makes the channels
  void Start() override;      // vehicle audio flag and channel volumes from the record
  void Update() override;     // a listener again when the last went with its camera's scene
  void OnDestroy() override;  // lets go of Instance
  ~AudioController() override;

 private:
  void MakeChannels();
  void OnActiveSceneChanged(Scene* next);  // garage tune <-> level tune
};

// The main scene's audio: an "AudioController" object with every clip of assets/audio (loaded
// once per process; a missing or damaged file is logged and that sound stays silent).
AudioController* BuildAudioController(Engine& engine);
AudioClipPtr GameSound(std::string_view name);  // "click" for audio/click.wav; null if missing
