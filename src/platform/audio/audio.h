#pragma once
// The audio model: clips, sources, the listener and the voices now sounding. Nothing here drives
// a device: sources keep their play position on the engine's unscaled clock (so a headless run
// knows when a clip has ended), and a mixer reads Voices() after each frame.
//
// Sources: audio_clip.cpp, audio_source.cpp, audio_system.cpp.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

// ==== Clips ======================================================================================

// PCM sound: float samples in [-1, 1], mono or interleaved stereo. Immutable once made, so
// sources and the mixer share it by pointer.
class AudioClip {
 public:
  // Null, with a logged reason, when the shape is wrong (channels not 1 or 2, no sample rate,
  // a sample count that does not divide into frames). Non-finite samples become silence.
  static std::shared_ptr<const AudioClip> Create(std::string name, std::vector<float> samples,
                                                 int channels, int frequency);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }  // frames per second
  int samples() const { return frames_; }       // frames (one sample per channel each)
  float length() const {
    return frequency_ > 0 ? static_cast<float>(frames_) / static_cast<float>(frequency_) : 0;
  }
  const std::vector<float>& data() const { return data_; }  // interleaved

 private:
  AudioClip() = default;
  std::string name_;
  std::vector<float> data_;
  int channels_ = 1;
  int frequency_ = 44100;
  int frames_ = 0;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// ==== Sources ====================================================================================

enum class AudioRolloffMode { Logarithmic, Linear };

// Plays one clip (plus any one-shots on top) at a volume and pitch, flat or from its position
// in the world. Disabling it or its object stops it; enabling plays the clip when playOnAwake.
class AudioSource : public Component {
 public:
  bool loop = false;
  bool mute = false;  // silent but still running, so it stays in time
  bool playOnAwake = true;
  bool ignoreListenerPause = false;  // keeps running while the listener is paused
  float minDistance = 1;             // full volume inside this distance
  float maxDistance = 500;           // no further fall-off beyond it
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;

  // ---- settings with limits ---------------------------------------------------------------------
  AudioClipPtr clip() const { return clip_; }
  void SetClip(AudioClipPtr c);  // a different clip stops what was playing
  float volume() const { return volume_; }
  void SetVolume(float v);  // clamped to [0, 1]
  float pitch() const { return pitch_; }
  void SetPitch(float p);  // clamped to [-3, 3]; negative plays backwards
  float spatialBlend() const { return spatialBlend_; }
  void SetSpatialBlend(float b);  // 0 flat (2D), 1 fully positioned (3D)

  // ---- playback ---------------------------------------------------------------------------------
  void Play();   // from the start; a paused source resumes instead
  void Stop();   // the clip and every one-shot
  void Pause();  // the clip and the one-shots hold their place
  void UnPause();
  void PlayOneShot(AudioClipPtr c, float volumeScale = 1);  // on top, without touching the clip
  bool isPlaying() const { return playing_ && !paused_; }   // the clip (not the one-shots)
  bool isPaused() const { return paused_; }
  int oneShotCount() const { return static_cast<int>(oneShots_.size()); }
  float time() const { return static_cast<float>(position_); }  // seconds into the clip
  void SetTime(float seconds);                                  // clamped into the clip

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioSystem;
  struct OneShot {
    AudioClipPtr clip;
    double position;  // seconds into it
    float volumeScale;
  };
  void Advance(float dt);  // dt unscaled seconds

  AudioClipPtr clip_;
  float volume_ = 1;
  float pitch_ = 1;
  float spatialBlend_ = 0;
  bool playing_ = false;
  bool paused_ = false;
  double position_ = 0;
  std::vector<OneShot> oneShots_;
};

// Where sound is heard from. One should be enabled at a time; with more, the first enabled one
// wins and a warning is logged. Master volume and pause live in the AudioSystem.
class AudioListener : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

// ==== Mixing state ===============================================================================

// One sound playing now, with everything a mixer needs to render it.
struct AudioVoice {
  ObjectId source;  // the AudioSource playing it
  AudioClipPtr clip;
  double time = 0;  // seconds into the clip
  float pitch = 1;
  bool loop = false;
  bool oneShot = false;
  float volume = 0;  // source volume x one-shot scale x master volume; 0 when muted
  float spatialBlend = 0;
  Vector3 worldPosition;  // of the source
  float gain = 0;         // volume after distance fall-off from the listener (0 without one)
};

// The engine's audio: advances every source on unscaled time at the start of each frame and
// answers for the listener. Get it with Audio(engine).
class AudioSystem : public EngineSystem {
 public:
  explicit AudioSystem(Engine& engine) : engine_(engine) {}

  float volume() const { return volume_; }  // master volume, [0, 1]
  void SetVolume(float v);                  // clamped; ends a running fade where it is
  // Glides the master volume to v over seconds of unscaled time (so it runs while the time scale
  // is 0). A fade still running is completed first: its end value is set at once, and the new
  // glide starts from there. seconds <= 0 sets v at once.
  void FadeVolume(float v, float seconds);
  bool fading() const { return fadeLeft_ > 0; }
  float fadeTarget() const { return fadeTo_; }  // the running fade's end value (else the volume)
  bool pause = false;                           // holds every source but those ignoring it

  AudioListener* activeListener();   // null when none is enabled
  std::vector<AudioVoice> Voices();  // sounding now (not paused), sources in creation order
  static float Attenuation(const AudioSource& s, float distance);  // distance fall-off in [0, 1]

  void BeforeFrame(Engine&) override;

 private:
  friend class AudioSource;
  friend class AudioListener;
  void Register(AudioSource* s);
  void Enabled(AudioListener* l);
  void Disabled(AudioListener* l);

  void StepFade(float dt);

  Engine& engine_;
  float volume_ = 1;
  float fadeFrom_ = 1, fadeTo_ = 1;  // the running fade's ends
  float fadeLength_ = 0;             // its seconds
  float fadeLeft_ = 0;               // seconds still to go; 0: none running
  std::vector<Ref<AudioSource>> sources_;
  std::vector<Ref<AudioListener>> listeners_;  // enabled ones, in the order they were enabled
};

AudioSystem& Audio(Engine& engine);  // added on first use
