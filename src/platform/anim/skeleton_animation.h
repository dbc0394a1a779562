#pragma once
// A 2D skeletal animation player: a component on an "armature" object with named animations.
// It keeps only the playing state (which animation, how far in, whether it has finished); the
// frontend poses and draws the armature from that state. Time is unscaled, so announcements
// animate while the game is paused or slowed down.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"

// One named animation of an armature.
struct SkeletonClip {
  std::string name;
  float duration = 1;  // seconds of one pass; 0 or less ends at the first frame
  bool loop = false;   // what Play with playTimes 0 does: repeat forever, or play once
};

class SkeletonAnimation : public Component {
 public:
  // ---- content ----------------------------------------------------------------------------------
  std::vector<SkeletonClip> animations;
  std::string defaultAnimation;          // empty: the first of `animations`
  Event<const std::string&> onComplete;  // an animation played a fixed number of times ended

  // ---- playing ----------------------------------------------------------------------------------
  // playTimes: 0 the clip's own setting, n > 0 that many passes, < 0 forever. False: no such clip.
  bool Play(std::string_view name, int playTimes = 0);
  bool PlayDefault(int playTimes = 0);  // the default animation from its start
  void Stop();                          // stays where it is, not finished

  // ---- state
  // --------------------------------------------------------------------------------------
  const SkeletonClip* FindClip(std::string_view name) const;        // null when there is none
  const std::string& currentAnimation() const { return current_; }  // empty before any Play
  bool isPlaying() const { return playing_; }
  bool finished() const { return finished_; }  // the last Play ran all its passes
  float currentTime() const { return time_; }  // seconds into the current pass
  int completedPasses() const { return passes_; }

  void Update() override;  // advances on unscaled time

 private:
  std::string current_;
  int playTimes_ = 0;  // as resolved by Play: n > 0 passes, or < 0 forever
  int passes_ = 0;
  float time_ = 0;
  bool playing_ = false;
  bool finished_ = false;
};
