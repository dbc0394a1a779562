/*
 * Keeps the playback clock of a named clip: Play resets it, Update advances it by unscaled time
 * and counts finished passes, and the last pass raises onComplete. The clip is looked up by name
 * on each update, so no pointer into animations is kept between frames.
 */
#include "platform/anim/skeleton_animation.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/time.h"

const SkeletonClip* SkeletonAnimation::FindClip(std::string_view name) const {
  for (const SkeletonClip& c : animations)
    if (c.name == name) return &c;
  return nullptr;
}

bool SkeletonAnimation::Play(std::string_view name, int playTimes) {
  const SkeletonClip* clip = FindClip(name);
  if (!clip) return false;
  current_ = clip->name;
  // Zero defers to the clip's loop flag; a negative count plays without end.
  playTimes_ = playTimes != 0 ? playTimes : (clip->loop ? -1 : 1);
  passes_ = 0;
  time_ = 0;
  playing_ = true;
  finished_ = false;
  return true;
}

bool SkeletonAnimation::PlayDefault(int playTimes) {
  if (!defaultAnimation.empty()) return Play(defaultAnimation, playTimes);
  if (animations.empty()) return false;
  return Play(animations.front().name, playTimes);
}

void SkeletonAnimation::Stop() {
  playing_ = false;
}

void SkeletonAnimation::Update() {
  if (!playing_) return;
  const SkeletonClip* clip = FindClip(current_);
  if (!clip) {  // the clip list changed under it
    playing_ = false;
    return;
  }
  float duration = clip->duration;
  // An endless clip without length stays playing and never completes.
  if (!(duration > 0)) {  // nothing to play through: one pass ends at once
    time_ = 0;
    passes_ = 1;
    if (playTimes_ < 0) return;
  } else {
    time_ += time().unscaledDeltaTime;
    double whole = std::floor(static_cast<double>(time_) / duration);
    if (whole < 1) return;
    double left = playTimes_ < 0 ? INT_MAX : static_cast<double>(playTimes_ - passes_);
    // With duration 0.5 and 3 passes, time 1.2 gives 2 whole passes and leaves 0.2.
    if (whole < left) {
      // Whole passes at once, so a long stall costs no loop.
      passes_ = static_cast<int>(std::min<double>(INT_MAX, passes_ + whole));
      time_ = std::fmod(time_, duration);
      return;
    }
    if (playTimes_ < 0) {
      passes_ = INT_MAX;
      time_ = std::fmod(time_, duration);
      return;
    }
    passes_ = playTimes_;
    time_ = duration;
  }
  // State is settled before the event, so a Play from a handler is not overwritten.
  playing_ = false;
  finished_ = true;
  std::string name = current_;  // a handler may play another animation
  onComplete.Raise(name);
}
