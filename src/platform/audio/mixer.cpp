#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <spdlog/spdlog.h>

// Who may free clip PCM, and when.
//
// A snapshot carries raw pointers into clip PCM, because the device thread must not touch a
// shared_ptr: dropping the last reference there would free memory on the audio thread. So the
// game side keeps every clip it has published in retained_, stamped with the seq of the newest
// snapshot that pointed into it. The device, at the end of each pass, stores in inUseFrom_ the
// lowest seq it may still read from: the snapshot it holds, or an older one that a voice still
// fading out came from. A clip is let go (on the game thread, in Publish) only once its stamp is
// below that mark, i.e. once no snapshot the device could still be reading refers to it. The
// device publishes the mark with release order after it has finished with the old pointers, and
// the game reads it with acquire order, so "released" really means "no longer read".
//
// Until the device makes its first pass the mark is 0 and nothing is let go: a mixer that is
// never pulled holds each clip it was asked to play (one entry per clip, not per play).

// A std::atomic that is not lock-free hides a mutex: the device thread would wait on the game.
static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<uint64_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

namespace {
constexpr double kSameTimeTolerance = 1e-3;  // seconds between the expected and the reported time
constexpr float kPanSpread = 0.8f;           // the far ear keeps a fifth of a source at the side
}  // namespace

Mixer::Mixer(int sampleRate)
    : sampleRate_(sampleRate > 0 ? sampleRate : 44100),
      rampFrames_(std::max<int32_t>(1, static_cast<int32_t>(sampleRate_ / 200))) {
  retained_.reserve(32);
  tracked_.reserve(kMixerMaxVoices);
  trackedNext_.reserve(kMixerMaxVoices);
}

// ==== game thread ================================================================================

// The model reports each voice's time on the game clock, not an identity. A voice is the same
// playback as one of last frame's when it has the same source, clip and kind and its time moved
// on by the frame's length at its pitch (modulo the clip for loops); otherwise it was started
// over or moved (Play, SetTime, a clip swap) and the device must jump there, which a new id says.
uint64_t Mixer::MatchOrNewId(const AudioVoice& v, double dt, std::vector<bool>& claimed) {
  const double length = v.clip->length();
  int best = -1;
  double bestDiff = kSameTimeTolerance;
  for (size_t i = 0; i < tracked_.size(); ++i) {
    const Tracked& t = tracked_[i];
    if (claimed[i] || t.source != v.source || t.clip != v.clip.get() || t.oneShot != v.oneShot)
      continue;
    // The model advanced with the pitch it had at the start of the frame, which is last frame's.
    for (float pitch : {t.pitch, v.pitch}) {
      double diff = v.time - (t.time + dt * pitch);
      if ((v.loop || t.loop) && length > 0) diff = std::remainder(diff, length);
      if (std::abs(diff) <= bestDiff) {
        bestDiff = std::abs(diff);
        best = static_cast<int>(i);
      }
    }
  }
  if (best < 0) return nextId_++;
  claimed[static_cast<size_t>(best)] = true;
  return tracked_[static_cast<size_t>(best)].id;
}

void Mixer::Publish(AudioSystem& audio, double now) {
  std::vector<AudioVoice> voices = audio.Voices();
  Vector3 ear;
  Quaternion facing;
  if (AudioListener* listener = audio.activeListener()) {
    ear = listener->transform().position();
    facing = listener->transform().rotation();
  }
  const double dt = published_ && std::isfinite(now) ? std::max(0.0, now - lastNow_) : 0.0;
  if (std::isfinite(now)) lastNow_ = now;
  published_ = true;

  MixSnapshot& snap = slots_[back_];
  snap.seq = ++seq_;
  snap.count = 0;
  std::vector<bool> claimed(tracked_.size(), false);
  trackedNext_.clear();
  for (const AudioVoice& v : voices) {
    if (!v.clip || v.clip->samples() == 0) continue;
    if (snap.count == kMixerMaxVoices) {
      if (!warnedFull_)
        spdlog::warn("Mixer: more than {} sounds at once; the rest are not heard", kMixerMaxVoices);
      warnedFull_ = true;
      break;
    }
    const AudioClip& clip = *v.clip;
    uint64_t id = MatchOrNewId(v, dt, claimed);
    trackedNext_.push_back({v.source, &clip, v.oneShot, v.loop, v.time, v.pitch, id});

    MixVoice& m = snap.voices[static_cast<size_t>(snap.count++)];
    m.id = id;
    m.data = clip.data().data();
    m.frames = clip.samples();
    m.channels = clip.channels();
    m.start = std::clamp(v.time * clip.frequency(), 0.0, static_cast<double>(m.frames));
    m.step = static_cast<double>(v.pitch) * clip.frequency() / sampleRate_;
    m.loop = v.loop;
    // Balance rather than constant power: a flat sound keeps its full gain in both ears.
    float pan = 0;
    Vector3 toSource = Quaternion::Inverse(facing) * (v.worldPosition - ear);
    float distance = toSource.magnitude();
    if (v.spatialBlend > 0 && distance > 1e-4f)
      pan = kPanSpread * v.spatialBlend * std::clamp(toSource.x / distance, -1.0f, 1.0f);
    float gain = std::isfinite(v.gain) ? std::max(0.0f, v.gain) : 0.0f;
    m.gainLeft = gain * std::min(1.0f, 1 - pan);
    m.gainRight = gain * std::min(1.0f, 1 + pan);

    auto kept = std::find_if(retained_.begin(), retained_.end(),
                             [&](const Retained& r) { return r.clip.get() == &clip; });
    if (kept != retained_.end())
      kept->lastSeq = snap.seq;
    else
      retained_.push_back({v.clip, snap.seq});
  }
  std::swap(tracked_, trackedNext_);

  uint32_t previous = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel);
  back_ = previous & 3;

  const uint64_t inUse = inUseFrom_.load(std::memory_order_acquire);
  std::erase_if(retained_, [&](const Retained& r) { return r.lastSeq < inUse; });
}

// ==== device thread: only atomics, no locks, no allocation, no logging =========================

void Mixer::SetTarget(PlayState& s, float left, float right) {
  if (left == s.targetLeft && right == s.targetRight) return;
  s.targetLeft = left;
  s.targetRight = right;
  s.incLeft = (left - s.left) / static_cast<float>(rampFrames_);
  s.incRight = (right - s.right) / static_cast<float>(rampFrames_);
  s.rampLeft = rampFrames_;
}

void Mixer::TakeSnapshot() {
  // A relaxed peek is enough: the exchange below is what orders the snapshot's contents.
  if (!(middle_.load(std::memory_order_relaxed) & kFresh)) return;
  uint32_t previous = middle_.exchange(front_, std::memory_order_acq_rel);
  front_ = previous & 3;
  const MixSnapshot& snap = slots_[front_];
  frontSeq_ = snap.seq;

  std::array<bool, 2 * kMixerMaxVoices> seen{};
  for (int32_t n = 0; n < snap.count; ++n) {
    const MixVoice& v = snap.voices[static_cast<size_t>(n)];
    PlayState* state = nullptr;
    PlayState* freeSlot = nullptr;
    for (PlayState& s : states_) {
      if (s.id == v.id) {
        state = &s;
        break;
      }
      if (s.id == 0 && !freeSlot) freeSlot = &s;
    }
    if (!state) {
      if (!freeSlot) continue;  // every slot busy with fades: this one starts next snapshot
      state = freeSlot;
      *state = PlayState{};
      state->id = v.id;
      state->pos = v.start;
      state->ended = v.step >= 0 ? v.start >= v.frames && !v.loop : false;
      if (v.loop && v.start >= v.frames) state->pos = 0;
      // From the top, the clip's own attack starts it; joined mid-way (unpaused, moved with
      // SetTime) it would click, so it fades in like a gain change.
      bool fromTheTop = v.step >= 0 ? v.start < 0.5 : v.start > v.frames - 0.5;
      if (fromTheTop) {
        state->left = state->targetLeft = v.gainLeft;
        state->right = state->targetRight = v.gainRight;
      }
    }
    seen[static_cast<size_t>(state - states_.data())] = true;
    state->data = v.data;
    state->frames = v.frames;
    state->channels = v.channels;
    state->step = v.step;
    state->loop = v.loop;
    state->releasing = false;
    state->seq = frontSeq_;
    SetTarget(*state, v.gainLeft, v.gainRight);
  }
  for (size_t i = 0; i < states_.size(); ++i) {
    PlayState& s = states_[i];
    if (s.id == 0 || seen[i] || s.releasing) continue;
    s.releasing = true;  // stopped, paused or swapped: fade out rather than click
    SetTarget(s, 0, 0);
  }
}

void Mixer::MoveOn(PlayState& s, double frames) {
  s.pos += s.step * frames;
  bool outside = s.step >= 0 ? s.pos >= s.frames : s.pos < 0;
  if (!outside) return;
  if (s.loop) {
    s.pos = std::fmod(s.pos, static_cast<double>(s.frames));
    if (s.pos < 0) s.pos += s.frames;
  } else {
    s.ended = true;
  }
}

namespace {
template <class State>
void MoveRamp(State& s, int32_t frames) {
  if (s.rampLeft == 0) return;
  if (frames >= s.rampLeft) {
    s.left = s.targetLeft;
    s.right = s.targetRight;
    s.rampLeft = 0;
  } else {
    s.left += s.incLeft * static_cast<float>(frames);
    s.right += s.incRight * static_cast<float>(frames);
    s.rampLeft -= frames;
  }
}
}  // namespace

void Mixer::Mix(float* out, int frames) {
  if (frames <= 0) return;
  std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
  TakeSnapshot();
  for (PlayState& s : states_) {
    if (s.id == 0) continue;
    bool silent = s.left == 0 && s.right == 0 && s.rampLeft == 0;
    if (s.ended || silent) {
      if (!s.ended) MoveOn(s, frames);
      MoveRamp(s, frames);
      continue;
    }
    const float* d = s.data;
    const int32_t last = s.frames - 1;
    int i = 0;
    for (; i < frames && !s.ended; ++i) {
      int32_t i0 = std::min(static_cast<int32_t>(s.pos), last);
      float frac = static_cast<float>(s.pos - i0);
      int32_t i1 = i0 < last ? i0 + 1 : (s.loop ? 0 : last);
      float l, r;
      if (s.channels == 1) {
        l = r = d[i0] + (d[i1] - d[i0]) * frac;
      } else {
        l = d[2 * i0] + (d[2 * i1] - d[2 * i0]) * frac;
        r = d[2 * i0 + 1] + (d[2 * i1 + 1] - d[2 * i0 + 1]) * frac;
      }
      if (s.rampLeft > 0) {
        s.left += s.incLeft;
        s.right += s.incRight;
        if (--s.rampLeft == 0) {
          s.left = s.targetLeft;
          s.right = s.targetRight;
        }
      }
      out[2 * i] += l * s.left;
      out[2 * i + 1] += r * s.right;
      MoveOn(s, 1);
    }
    if (i < frames) MoveRamp(s, frames - i);
  }
  for (size_t k = 0; k < 2 * static_cast<size_t>(frames); ++k)
    out[k] = std::clamp(out[k], -1.0f, 1.0f);
  FinishPass();
}

void Mixer::Advance(int frames) {
  if (frames <= 0) return;
  TakeSnapshot();
  for (PlayState& s : states_) {
    if (s.id == 0) continue;
    if (!s.ended) MoveOn(s, frames);
    MoveRamp(s, frames);
  }
  FinishPass();
}

void Mixer::FinishPass() {
  uint64_t lowest = frontSeq_;
  int live = 0;
  for (PlayState& s : states_) {
    if (s.id == 0) continue;
    if (s.releasing && (s.ended || s.rampLeft == 0)) {
      s = PlayState{};
      continue;
    }
    ++live;
    lowest = std::min(lowest, s.seq);
  }
  liveCount_.store(live, std::memory_order_relaxed);
  inUseFrom_.store(lowest, std::memory_order_release);
}

void MixerPullCallback(void* mixer, uint8_t* stream, int len) {
  if (len <= 0) return;
  int frames = len / static_cast<int>(2 * sizeof(float));
  auto* m = static_cast<Mixer*>(mixer);
  if (m && frames > 0) m->Mix(reinterpret_cast<float*>(stream), frames);
  size_t used = m ? static_cast<size_t>(frames) * 2 * sizeof(float) : 0;
  std::memset(stream + used, 0, static_cast<size_t>(len) - used);
}
