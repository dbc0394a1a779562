#pragma once
// Frame time. The engine advances it once per frame; accumulators are doubles so that a long
// headless soak does not drift, the float views are what game code reads.

#include <chrono>
#include <cstdint>

struct Time {
  float deltaTime = 0;          // scaled seconds of this frame (0 while timeScale is 0)
  float unscaledDeltaTime = 0;  // real (or virtual real) seconds of this frame
  float time = 0;               // scaled seconds since start
  float unscaledTime = 0;       // unscaled seconds since start
  double timeAsDouble = 0;
  double unscaledTimeAsDouble = 0;
  float timeScale = 1;               // 0 pauses scaled time; tweens and waits on real time go on
  float fixedDeltaTime = 1.0f / 60;  // one physics step, in scaled seconds
  float fixedTime = 0;               // scaled time of the last fixed step
  double fixedTimeAsDouble = 0;
  float maximumDeltaTime = 1.0f / 3;  // deltaTime of a longer frame is clipped (a stall never
                                      // explodes physics); unscaled time is not
  int64_t frameCount = 0;             // frames started since the engine was made
  bool inFixedTimeStep = false;       // true while FixedUpdate and the physics step run
};

// The wall clock (UTC). Real in a window; virtual when headless, where it starts at a chosen
// instant and advances with the simulated unscaled time, so daily rules can be tested.
class Clock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  virtual ~Clock() = default;
  virtual TimePoint UtcNow() const = 0;
};

class RealClock : public Clock {
 public:
  TimePoint UtcNow() const override { return std::chrono::system_clock::now(); }
};

class VirtualClock : public Clock {
 public:
  VirtualClock(TimePoint start, const Time& time) : start_(start), time_(time) {}
  TimePoint UtcNow() const override {
    return start_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::duration<double>(time_.unscaledTimeAsDouble));
  }

 private:
  TimePoint start_;
  const Time& time_;
};
