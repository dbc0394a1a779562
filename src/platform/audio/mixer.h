#pragma once
// The mixer: turns the voices of the audio model into interleaved stereo float samples.
//
// Two threads meet here and nothing else. The game thread calls Publish once per frame; the
// device (an SDL callback, or the headless output on the game thread itself) calls Mix or
// Advance. The hand-over is a triple buffer of fixed-size snapshots swapped with one atomic, so
// neither side ever waits for the other; the device side never allocates, locks or logs.
//
// Source: mixer.cpp.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/audio/audio.h"

// ==== Snapshot (game thread -> device) ===========================================================

inline constexpr int kMixerMaxVoices = 64;  // voices beyond this in one frame are not heard

// One voice as the device needs it: raw PCM pointer, positions in clip frames, final gains.
struct MixVoice {
  uint64_t id = 0;              // stays the same while one playback runs on; a new id restarts
  const float* data = nullptr;  // interleaved clip PCM, kept alive by the game side
  int32_t frames = 0;           // clip frames, > 0
  int32_t channels = 1;         // 1 or 2
  double start = 0;             // clip frame to begin at when the id is new
  double step = 1;              // clip frames per output frame (pitch x rate ratio); < 0 backwards
  bool loop = false;
  float gainLeft = 0;  // distance fall-off, volume, master volume and pan folded together
  float gainRight = 0;
};

struct MixSnapshot {
  uint64_t seq = 0;  // publish counter; 0 means "nothing published yet"
  int32_t count = 0;
  std::array<MixVoice, kMixerMaxVoices> voices;
};

// ==== Mixer ======================================================================================

class Mixer {
 public:
  explicit Mixer(int sampleRate = 44100);
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int sampleRate() const { return sampleRate_; }  // output frames per second

  // ---- game thread ------------------------------------------------------------------------------
  void Publish(AudioSystem& audio, double now);  // once per frame; now = unscaled seconds
  size_t retainedClipCount() const { return retained_.size(); }  // clips held for the device
  uint64_t publishedSeq() const { return seq_; }

  // ---- device thread (exactly one at a time) ----------------------------------------------------
  void Mix(float* out, int frames);  // writes frames x 2 interleaved samples in [-1, 1]
  void Advance(int frames);          // as Mix, but renders nothing: positions and fades move on
  int activeVoiceCount() const { return liveCount_.load(std::memory_order_relaxed); }  // fading too

 private:
  // The device's own record of one voice: where it is and the gains it is gliding between.
  struct PlayState {
    uint64_t id = 0;  // 0: free slot
    const float* data = nullptr;
    int32_t frames = 0;
    int32_t channels = 1;
    double pos = 0;  // clip frames, kept within [0, frames] while playing
    double step = 1;
    bool loop = false;
    bool ended = false;         // ran off the end of a one-time clip; silent until the id goes
    bool releasing = false;     // gone from the snapshot: fading out, then freed
    float left = 0, right = 0;  // gains now
    float targetLeft = 0, targetRight = 0;  // gains to reach
    float incLeft = 0, incRight = 0;        // per frame, while rampLeft > 0
    int32_t rampLeft = 0;
    uint64_t seq = 0;  // newest snapshot this voice's clip pointer came from
  };
  struct Retained {
    AudioClipPtr clip;
    uint64_t lastSeq;  // newest snapshot that pointed into this clip
  };
  struct Tracked {  // last frame's voices, to tell a continuing playback from a new one
    ObjectId source;
    const AudioClip* clip;
    bool oneShot;
    bool loop;
    double time;
    float pitch;
    uint64_t id;
  };

  void TakeSnapshot();  // device side: adopt the newest snapshot, if there is one
  void SetTarget(PlayState& s, float left, float right);
  void FinishPass();  // device side: free faded voices, tell the game what is still in use
  uint64_t MatchOrNewId(const AudioVoice& v, double dt, std::vector<bool>& claimed);
  static void MoveOn(PlayState& s, double frames);  // position only, wrapping or ending

  const int sampleRate_;
  const int32_t rampFrames_;  // length of a gain glide: short enough to feel instant, no clicks

  // Triple buffer. The producer owns slots_[back_], the consumer slots_[front_]; the third index
  // sits in middle_ with kFresh set when it holds a snapshot the consumer has not taken yet.
  static constexpr uint32_t kFresh = 4;
  std::array<MixSnapshot, 3> slots_;
  std::atomic<uint32_t> middle_{1};
  uint32_t back_ = 0;   // game thread only
  uint32_t front_ = 2;  // device thread only

  // Lowest snapshot seq the device may still read clip PCM from; written by the device after
  // each pass, read by the game before it lets a clip go.
  std::atomic<uint64_t> inUseFrom_{0};

  // game thread only
  uint64_t seq_ = 0;
  uint64_t nextId_ = 1;
  double lastNow_ = 0;
  bool published_ = false;
  bool warnedFull_ = false;
  std::vector<Retained> retained_;
  std::vector<Tracked> tracked_, trackedNext_;

  // device thread only
  std::array<PlayState, 2 * kMixerMaxVoices> states_;  // room for a full snapshot plus its fades
  uint64_t frontSeq_ = 0;
  std::atomic<int> liveCount_{0};  // read from any thread, for tests and diagnostics
};

// ==== Device seam ================================================================================

// An SDL_AudioCallback: open the device with freq = mixer.sampleRate(), format AUDIO_F32SYS,
// channels 2, and userdata = the Mixer. Close the device before the mixer is destroyed.
void MixerPullCallback(void* mixer, uint8_t* stream, int len);
