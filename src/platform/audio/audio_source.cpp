/*
 * Tracks the playback of one source: a main clip with a position in seconds, and a list of
 * one-shots that overlap it. The control calls only change this state and no samples are touched
 * here. AudioSystem::BeforeFrame calls Advance to move the positions on, and AudioSystem::Voices
 * reads them. One paused flag freezes the main clip and the one-shots together.
 */
#include <cmath>

#include "platform/audio/audio.h"

void AudioSource::SetClip(AudioClipPtr c) {
  // Setting the same clip again leaves it playing; another clip stops and rewinds, while running
  // one-shots carry on.
  if (c == clip_) return;
  clip_ = std::move(c);
  playing_ = false;
  paused_ = false;
  position_ = 0;
}

void AudioSource::SetVolume(float v) {
  volume_ = std::isnan(v) ? 0.0f : Mathf::Clamp01(v);
}
void AudioSource::SetPitch(float p) {
  pitch_ = std::isnan(p) ? 1.0f : Mathf::Clamp(p, -3.0f, 3.0f);
}
void AudioSource::SetSpatialBlend(float b) {
  spatialBlend_ = std::isnan(b) ? 0.0f : Mathf::Clamp01(b);
}

void AudioSource::Play() {
  if (!isActiveAndEnabled() || !clip_) return;  // as engines do: a disabled source stays quiet
  if (paused_) {
    paused_ = false;
    // Pause may have caught one-shots alone, so only a main clip that was playing resumes in
    // place; otherwise it starts over below.
    if (playing_) return;
  }
  playing_ = true;
  position_ = pitch_ < 0 ? clip_->length() : 0;
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  position_ = 0;
  oneShots_.clear();
}

void AudioSource::Pause() {
  if (playing_ || !oneShots_.empty()) paused_ = true;
}

void AudioSource::UnPause() {
  paused_ = false;
}

void AudioSource::PlayOneShot(AudioClipPtr c, float volumeScale) {
  if (!isActiveAndEnabled() || !c || c->samples() == 0) return;
  float scale = std::isnan(volumeScale) ? 0.0f : std::max(0.0f, volumeScale);
  double start = pitch_ < 0 ? static_cast<double>(c->length()) : 0.0;
  oneShots_.push_back({std::move(c), start, scale});
}

void AudioSource::SetTime(float seconds) {
  if (!clip_ || std::isnan(seconds)) return;
  position_ = Mathf::Clamp(seconds, 0.0f, clip_->length());
}

void AudioSource::Awake() {
  Audio(engine()).Register(this);
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::Advance(float dt) {
  // Written as a negation so that a NaN dt is turned away too.
  if (paused_ || !(dt > 0)) return;
  double step = static_cast<double>(dt) * pitch_;
  if (playing_) {
    double length = clip_ ? clip_->length() : 0;
    if (length <= 0) {
      playing_ = false;
      position_ = 0;
    } else {
      position_ += step;
      if (position_ >= length || position_ < 0) {
        if (loop) {
          // fmod keeps the sign: in a 2 s loop 2.5 becomes 0.5, but -0.5 stays and needs the added
          // length to reach 1.5.
          position_ = std::fmod(position_, length);
          if (position_ < 0) position_ += length;
        } else {
          playing_ = false;
          position_ = 0;
        }
      }
    }
  }
  for (OneShot& s : oneShots_) s.position += step;
  std::erase_if(oneShots_,
                [](const OneShot& s) { return s.position >= s.clip->length() || s.position < 0; });
}
