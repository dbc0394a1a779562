/*
 * Steps the master fade and the registered sources once per frame, and on request flattens their
 * state into a list of voices for the mixer. Sources register from Awake; BeforeFrame drops dead
 * references before it advances the rest. Voices then combines volume, distance to the active
 * listener and spatial blend into one gain per voice. Listeners are kept in the order they were
 * enabled, and the first one still active is the ear.
 */
#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/audio/audio.h"

AudioSystem& Audio(Engine& engine) {
  if (auto* a = engine.GetSystem<AudioSystem>()) return *a;
  return engine.AddSystem<AudioSystem>(engine);
}

void AudioSystem::SetVolume(float v) {
  volume_ = std::isnan(v) ? 0.0f : Mathf::Clamp01(v);
  // Cancels a running fade, which would otherwise overwrite this volume on the next frame.
  fadeLeft_ = 0;
  fadeTo_ = volume_;
}

void AudioSystem::FadeVolume(float v, float seconds) {
  if (fadeLeft_ > 0) SetVolume(fadeTo_);  // the fade it replaces ends at its end value
  float target = std::isnan(v) ? 0.0f : Mathf::Clamp01(v);
  // A zero, negative, NaN or infinite duration jumps straight to the target, so StepFade never
  // divides by such a length.
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    SetVolume(target);
    return;
  }
  fadeFrom_ = volume_;
  fadeTo_ = target;
  fadeLength_ = seconds;
  fadeLeft_ = seconds;
}

void AudioSystem::StepFade(float dt) {
  if (fadeLeft_ <= 0 || !(dt > 0)) return;
  fadeLeft_ = std::max(0.0f, fadeLeft_ - dt);
  float done = 1 - fadeLeft_ / fadeLength_;
  // Fading 1 to 0 over 2 s, after 0.5 s 1.5 s are left, done is 0.25 and the volume 0.75. The last
  // step assigns the target itself, so no rounding error remains.
  volume_ = fadeLeft_ > 0 ? Mathf::Lerp(fadeFrom_, fadeTo_, done) : fadeTo_;
}

void AudioSystem::Register(AudioSource* s) {
  for (auto& r : sources_)
    if (r.get() == s) return;
  sources_.emplace_back(s);
}

void AudioSystem::BeforeFrame(Engine& engine) {
  // Must come first: the loop below uses each pointer without a null check.
  std::erase_if(sources_, [](const Ref<AudioSource>& r) { return !r; });
  float dt = engine.time().unscaledDeltaTime;
  // Runs even while pause is set, and on unscaled time.
  StepFade(dt);
  for (auto& r : sources_) {
    AudioSource* s = r.get();
    if (pause && !s->ignoreListenerPause) continue;
    s->Advance(dt);
  }
}

// ---- listener ----------------------------------------------------------------------------------

void AudioListener::OnEnable() {
  Audio(engine()).Enabled(this);
}

void AudioListener::OnDisable() {
  // Looks the system up instead of calling Audio(), which would create one just to unregister from
  // it.
  if (auto* a = engine().GetSystem<AudioSystem>()) a->Disabled(this);
}

void AudioSystem::Enabled(AudioListener* l) {
  // Removing its old entry avoids duplicates, and a listener enabled again goes to the back.
  std::erase_if(listeners_, [&](const Ref<AudioListener>& r) { return !r || r.get() == l; });
  listeners_.emplace_back(l);
  if (listeners_.size() > 1)
    spdlog::warn(
        "There are {} audio listeners enabled; '{}' is heard from, '{}' is ignored. Keep exactly "
        "one.",
        listeners_.size(), listeners_.front()->name(), l->name());
}

void AudioSystem::Disabled(AudioListener* l) {
  std::erase_if(listeners_, [&](const Ref<AudioListener>& r) { return !r || r.get() == l; });
}

AudioListener* AudioSystem::activeListener() {
  std::erase_if(listeners_,
                [](const Ref<AudioListener>& r) { return !r || !r->isActiveAndEnabled(); });
  return listeners_.empty() ? nullptr : listeners_.front().get();
}

// ---- voices ------------------------------------------------------------------------------------

float AudioSystem::Attenuation(const AudioSource& s, float distance) {
  // The floor keeps lo / d from dividing by zero, and hi is never below lo, so the clamp range
  // stays valid.
  float lo = std::max(s.minDistance, 1e-4f);
  float hi = std::max(s.maxDistance, lo);
  float d = Mathf::Clamp(std::isnan(distance) ? hi : distance, lo, hi);
  // With a range of 1 to 5 and a distance of 3, linear gives 0.5 and inverse 1/3. At 5 or beyond
  // linear reaches 0, while inverse stays at 0.2.
  if (s.rolloffMode == AudioRolloffMode::Linear) return hi > lo ? 1 - (d - lo) / (hi - lo) : 1.0f;
  return lo / d;  // inverse distance: half as loud at twice the minimum distance
}

std::vector<AudioVoice> AudioSystem::Voices() {
  std::vector<AudioVoice> out;
  AudioListener* listener = activeListener();
  Vector3 ear = listener ? listener->transform().position() : Vector3{};
  for (auto& r : sources_) {
    AudioSource* s = r.get();
    if (!s || s->paused_ || (pause && !s->ignoreListenerPause)) continue;
    Vector3 at = s->transform().position();
    // A muted source still yields voices, at zero gain, so the mixer keeps following the same
    // playback.
    float base = s->mute ? 0.0f : s->volume() * volume_;
    float fall =
        Mathf::LerpUnclamped(1.0f, Attenuation(*s, Vector3::Distance(at, ear)), s->spatialBlend());
    auto voice = [&](const AudioClipPtr& clip, double time, bool oneShot, float scale) {
      AudioVoice v;
      v.source = s->id();
      v.clip = clip;
      v.time = time;
      v.pitch = s->pitch();
      v.loop = !oneShot && s->loop;
      v.oneShot = oneShot;
      v.volume = base * scale;
      v.spatialBlend = s->spatialBlend();
      v.worldPosition = at;
      v.gain = listener ? v.volume * fall : 0.0f;
      out.push_back(std::move(v));
    };
    if (s->playing_) voice(s->clip_, s->position_, false, 1);
    for (auto& o : s->oneShots_) voice(o.clip, o.position, true, o.volumeScale);
  }
  return out;
}
