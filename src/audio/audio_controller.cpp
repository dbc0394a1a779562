/*
 * Plays the game's named clips on two channels, one for effects and one for looping music.
 * BuildAudioController fills the clip fields from one shared load, Awake makes the object the
 * single Instance that outlives scene changes, and Start applies the record's sound and music
 * switches. Volumes come from MusicLevel and SoundLevel, which read the record anew at each call,
 * so a changed switch is heard once a volume is next set.
 */
#include "audio/audio_controller.h"

#include <spdlog/spdlog.h>

#include "audio/audio_listener_target.h"
#include "game/game_controller.h"
#include "game/local_config.h"
#include "platform/app/settings.h"
#include "platform/audio/wav.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/vehicle/vehicle.h"

namespace {

constexpr float kMusicOn = 0.5f;  // full music level: the effects sit on top of it

// Null while no GameController exists, so callers must test it. The pointer leads into that
// controller, so it is fetched at each use and not kept.
const PlayerModel* Record() {
  return GameController::Instance ? &GameController::Instance->_player : nullptr;
}

// Clips never change during a run, so every build of the main scene shares one load.
const GameClips& SharedClips() {
  // A local static is initialised once, on first use, so a load error is logged a single time and
  // not at every build of the scene.
  static const GameClips clips = [] {
    GameClips loaded = LoadGameClips(FindAssetsDir());
    for (const std::string& e : loaded.errors) spdlog::error("Audio: {}", e);
    return loaded;
  }();
  return clips;
}

}  // namespace

AudioClipPtr GameSound(std::string_view name) {
  return SharedClips().Get(name);
}

// ==== life cycle =================================================================================

void AudioController::Awake() {
  // A second controller removes its own object and returns before it makes channels or subscribes,
  // so the first one and its music carry on.
  if (Instance && Instance != this) {
    engine().Destroy(&gameObject());
    return;
  }
  Instance = this;
  engine().DontDestroyOnLoad(&gameObject());
  // A vehicleSetting assigned beforehand wins over the engine's shared one.
  if (!vehicleSetting) vehicleSetting = &Vehicles(engine()).settings;
  MakeChannels();
  SceneManager& scenes = engine().scenes();
  scenes.activeSceneChanged.Subscribe([this](Scene*, Scene* next) { OnActiveSceneChanged(next); },
                                      this);
}

// A listener under a content scene's camera goes with that scene; a fresh one keeps the music
// heard until the next camera takes it.
void AudioController::Update() {
  if (Instance == this && !AudioListenerTarget::instance) AudioListenerTarget::IsExist(engine());
}

// Makes only the channels that are still unset, so sources assigned earlier are kept.
void AudioController::MakeChannels() {
  if (!EffectsSource) {
    AudioSource* effects = gameObject().AddComponent<AudioSource>();
    effects->playOnAwake = false;
    EffectsSource = effects;
  }
  if (!MusicSource) {
    AudioSource* music = gameObject().AddComponent<AudioSource>();
    music->loop = true;
    MusicSource = music;
  }
}

void AudioController::Start() {
  // True for a duplicate turned away in Awake, which must not touch the vehicle settings.
  if (Instance != this) return;
  const PlayerModel* record = Record();
  if (record && vehicleSetting) vehicleSetting->audio = record->sound;
  // Without a record the channels keep the volumes they already have.
  if (record) {
    setMusicVolume(MusicLevel());
    setSoundVolume(SoundLevel());
  }
  AudioListenerTarget::IsExist(engine());  // heard from somewhere before any camera takes it
}

void AudioController::OnDestroy() {
  // A duplicate being destroyed must not clear the pointer to the controller that stays.
  if (Instance == this) Instance = nullptr;
}

AudioController::~AudioController() {
  if (Instance == this) Instance = nullptr;  // never awake: OnDestroy did not run
}

// ==== switches ===================================================================================

float AudioController::MusicLevel() const {
  // No record counts as switched on: the level is 0.5 then, and otherwise 0.5 or 0 by the record's
  // music flag.
  const PlayerModel* record = Record();
  return !record || record->music ? kMusicOn : 0.0f;
}

float AudioController::SoundLevel() const {
  const PlayerModel* record = Record();
  return !record || record->sound ? 1.0f : 0.0f;
}

// ==== channels ===================================================================================

void AudioController::Play(AudioClipPtr clip, bool loop) {
  AudioSource* effects = EffectsSource.get();
  if (!effects || !clip) return;  // a clip that did not load was reported when it was loaded
  effects->SetClip(std::move(clip));
  // The sound switch works through the volume: with it off the clip still starts, but at volume 0.
  if (Record()) effects->SetVolume(SoundLevel());
  effects->loop = loop;
  effects->Stop();  // a paused channel would resume instead of starting the new sound
  effects->Play();
}

void AudioController::StopSound() {
  if (AudioSource* s = EffectsSource.get()) s->Stop();
}

void AudioController::StopMusic() {
  if (AudioSource* s = MusicSource.get()) s->Stop();
}

// Starts from the beginning even if the same clip is already playing; Background is the call that
// leaves running music alone.
void AudioController::PlayMusic(AudioClipPtr clip) {
  AudioSource* music = MusicSource.get();
  if (!music || !clip) return;
  music->SetClip(std::move(clip));
  music->loop = true;
  // Back to the unscaled level, so the effect of an earlier ScaleMusic ends here.
  if (Record()) music->SetVolume(MusicLevel());
  music->Stop();
  music->Play();
}

void AudioController::Background() {
  AudioSource* music = MusicSource.get();
  // Whatever is playing counts, the level's tune included, so this call does not change tunes.
  if (music && music->isPlaying()) return;
  PlayMusic(background);
}

// Scales the level given by the switch, not the current volume, so repeated calls do not add up:
// 0.5 passed twice gives 0.5 * 0.5 = 0.25 both times. With music off the result stays 0.
void AudioController::ScaleMusic(float scale) {
  setMusicVolume(MusicLevel() * scale);
}

void AudioController::setMusicVolume(float volume) {
  if (AudioSource* s = MusicSource.get()) s->SetVolume(volume);
}

void AudioController::setSoundVolume(float volume) {
  if (AudioSource* s = EffectsSource.get()) s->SetVolume(volume);
}

// Effects are paused in either case, the music only when bg is true.
void AudioController::PauseAllSound(bool bg) {
  if (AudioSource* s = EffectsSource.get()) s->Pause();
  if (AudioSource* s = MusicSource.get(); s && bg) s->Pause();
}

// Takes no flag: both channels are resumed, whichever way PauseAllSound was called.
void AudioController::ResumeSound() {
  if (AudioSource* s = EffectsSource.get()) s->UnPause();
  if (AudioSource* s = MusicSource.get()) s->UnPause();
}

void AudioController::EnableSound() {
  if (AudioSource* s = EffectsSource.get()) s->SetEnabled(true);
  if (AudioSource* s = MusicSource.get()) s->SetEnabled(true);
}

void AudioController::DisableSound() {
  if (AudioSource* s = EffectsSource.get()) s->SetEnabled(false);
  if (AudioSource* s = MusicSource.get()) s->SetEnabled(false);
}

// The level has its own tune; the garage (and everything else) the background one. Only the
// clip changes: the volume stays whatever the switches and ScaleMusic last made it.
void AudioController::OnActiveSceneChanged(Scene* next) {
  AudioSource* music = MusicSource.get();
  // Music that is not playing is left alone, so a scene change by itself never starts any.
  if (!music || !next || !music->isPlaying()) return;
  const bool inLevel = next->name() == LocalConfig::sceneName[2];
  const AudioClipPtr& wanted = inLevel ? levelMusic : background;
  // A clip given to PlayMusic from elsewhere is neither of the two tunes and plays on across the
  // change.
  const bool ours = music->clip() == background || music->clip() == levelMusic;
  // If the wanted tune is already on, it runs on without a restart, as between two scenes that
  // both use the background one.
  if (!wanted || !ours || music->clip() == wanted) return;
  music->SetClip(wanted);
  music->Play();
}

// ==== master volume ==============================================================================

void AudioController::SetMasterVolume(float volume, float fadeSeconds) {
  // Goes to the engine's audio and not to the two channels, so the levels set by the switches stay
  // as they are.
  Audio(engine()).FadeVolume(volume, fadeSeconds);
}

float AudioController::masterVolume() const {
  return Audio(engine()).volume();
}

// ==== named sounds ===============================================================================

void AudioController::Click() {
  // The named sounds share the effects channel, so each cuts off the one before: a click during
  // the reward sound ends it.
  Play(click, false);
}
void AudioController::PopupClose() {
  Play(popup_close, false);
}
void AudioController::PopupOpen() {
  Play(popup_open, false);
}
void AudioController::Reward() {
  Play(reward, false);
}
void AudioController::CoinTick() {
  Play(coin_tick, false);
}
void AudioController::Spinner() {
  Play(spinner, false);
}
void AudioController::CarUnlock() {
  Play(car_unlock, false);
}
void AudioController::Checkpoint() {
  Play(checkpoint, false);
}
void AudioController::Star() {
  Play(star, false);
}
void AudioController::Wow() {
  Play(wow, false);
}
void AudioController::CoinCollect() {
  Play(coin_collect, false);
}
void AudioController::Countdown() {
  Play(countdown, false);
}
void AudioController::Error() {
  Play(error, false);
}
void AudioController::Fail() {
  Play(fail, false);
}
void AudioController::Impact() {
  Play(impact, false);
}

void AudioController::EngineStart() {
  Play(engineStart, false);
  // With `sound` off the car stays silent: turning its sounds on here would undo the switch.
  if (vehicleSetting) vehicleSetting->audio = SoundLevel() > 0;
}

void AudioController::Finish() {
  Play(finish, false);
  // Silences the cars whatever the sound switch says; EngineStart sets the flag from the switch
  // again.
  if (vehicleSetting) vehicleSetting->audio = false;
}

// ==== the main scene's object
// ======================================================================

AudioController* BuildAudioController(Engine& engine) {
  // The strings name clips in the shared set and can differ from the fields: background takes
  // garage_music. A new sound needs a field, a line here and a method that plays it.
  const GameClips& clips = SharedClips();
  GameObject* obj = engine.CreateObject("AudioController");
  // The clips are assigned only after AddComponent returns, so code in Awake should not count on
  // them.
  AudioController* c = obj->AddComponent<AudioController>();
  c->background = clips.Get("garage_music");
  c->levelMusic = clips.Get("level_music");
  c->car_unlock = clips.Get("car_unlock");
  c->checkpoint = clips.Get("checkpoint");
  c->click = clips.Get("click");
  c->coin_collect = clips.Get("coin_collect");
  c->countdown = clips.Get("countdown");
  c->engineStart = clips.Get("engine_start");
  c->error = clips.Get("error");
  c->fail = clips.Get("fail");
  c->finish = clips.Get("finish");
  c->impact = clips.Get("impact");
  c->popup_close = clips.Get("popup_close");
  c->popup_open = clips.Get("popup_open");
  c->star = clips.Get("star");
  c->wow = clips.Get("wow");
  c->reward = clips.Get("reward");
  c->coin_tick = clips.Get("coin_tick");
  c->spinner = clips.Get("spinner");
  return c;
}
