/*
 * Runs a small particle simulation driven by Update. Each step first ages and moves the live
 * particles, then removes the dead, and last emits new ones from the rate and the bursts, so a
 * newborn first moves on the next step. Play, Pause and Stop only change state, which the next
 * step acts on, and can be applied to a whole tree of systems. Emission and the life of particles
 * are separate: a stopped system still ages what it has already emitted.
 */
#include <algorithm>
#include <cmath>

#include "platform/render/render.h"

namespace {
constexpr float kGravity = 9.81f;
constexpr float kShortestCycle = 0.01f;  // a zero duration must not spin the loop
}  // namespace

template <class F>
void ParticleSystem::ForTree(bool withChildren, F&& f) {
  if (!withChildren) {
    f(*this);
    return;
  }
  for (ParticleSystem* ps : gameObject().GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

// ---- control -----------------------------------------------------------------------------------

void ParticleSystem::Play(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& ps) {
    if (!ps.isActiveAndEnabled()) return;
    // Resuming keeps the cycle time, delay and emission debt; a system paused after its emission
    // ended goes on draining without emitting again.
    if (ps.state_ == State::Paused) {
      ps.state_ = State::Playing;
      return;
    }
    // Playing a system that already emits does not restart it. One that is only running out its
    // last particles does start over, and keeps those particles.
    if (ps.isEmitting()) return;
    ps.state_ = State::Playing;
    ps.emitting_ = true;
    ps.time_ = 0;
    ps.delayLeft_ = std::max(0.0f, ps.startDelay);
    ps.emitDebt_ = 0;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& ps) {
    if (ps.state_ == State::Playing) ps.state_ = State::Paused;
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
  ForTree(withChildren, [behavior](ParticleSystem& ps) {
    ps.state_ = State::Stopped;
    ps.emitting_ = false;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) ps.particles_.clear();
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& ps) { ps.particles_.clear(); });
}

void ParticleSystem::Emit(int count) {
  // A count of zero or less emits nothing, and each Spawn checks the particle limit itself.
  for (int i = 0; i < count; ++i) Spawn();
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
  return worldSpace ? p.position : transform().TransformPoint(p.position);
}

// ---- hooks -------------------------------------------------------------------------------------

void ParticleSystem::Awake() {
  // Its own sequence: effects must not shift the game's random numbers.
  random_.Seed(0x9A27C0DEull ^ (static_cast<uint64_t>(id().index) << 20) ^ id().generation);
}

void ParticleSystem::OnEnable() {
  if (playOnAwake) Play(false);  // children answer their own playOnAwake
}

void ParticleSystem::OnDisable() {
  state_ = State::Stopped;
  emitting_ = false;
  particles_.clear();
}

void ParticleSystem::Update() {
  const Time& t = engine().time();
  Simulate(useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
}

// ---- simulation --------------------------------------------------------------------------------

void ParticleSystem::Spawn() {
  // Written as a negated comparison so that a NaN lifetime is refused too.
  if (particleCount() >= maxParticles || !(startLifetime > 0)) return;
  // Even in angle, not in area, so directions crowd towards the cone's axis.
  float theta = random_.Range(0.0f, std::max(0.0f, shapeAngle)) * Mathf::Deg2Rad;
  float phi = random_.Range(0.0f, 2 * Mathf::PI);
  Vector3 dir{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
  // The square root spreads births evenly over the disc: a draw of 0.25 lands at half the radius,
  // and the inner half holds a quarter of the area.
  float r = shapeRadius * std::sqrt(random_.value());
  float at = random_.Range(0.0f, 2 * Mathf::PI);
  Vector3 pos{r * std::cos(at), r * std::sin(at), 0};
  Vector3 vel = dir * startSpeed;
  // World-space particles are converted once, at birth; local ones stay local and WorldPosition
  // converts them on each read.
  if (worldSpace) {
    pos = transform().TransformPoint(pos);
    vel = transform().TransformDirection(vel);
  }
  particles_.push_back({pos, vel, startColor, startSize, startLifetime, startLifetime});
}

void ParticleSystem::Simulate(float dt) {
  if (state_ == State::Paused || !(dt > 0)) return;
  Vector3 g = Vector3::down() * (kGravity * gravityModifier);
  // Local particles need gravity in local axes, or it would tilt along with the object.
  if (!worldSpace) g = transform().InverseTransformDirection(g);
  for (Particle& p : particles_) {
    p.remaining -= dt;
    // Velocity is updated before position, so this step's gravity already counts in this step's
    // move.
    p.velocity += g * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.remaining <= 0; });

  if (state_ == State::Playing && emitting_) {
    float step = dt;
    if (delayLeft_ > 0) {
      // The delay uses up the front of the frame: with 0.1 s left and a 0.25 s frame, emission
      // gets the remaining 0.15 s.
      float used = std::min(delayLeft_, step);
      delayLeft_ -= used;
      step -= used;
    }
    // At the 0.01 s minimum, the 64 passes below cover at most 0.64 s of a frame; anything beyond
    // that is dropped.
    float cycle = std::max(duration, kShortestCycle);
    // Guarded: a frame longer than many cycles must still end, and float rounding near the
    // cycle's end must not leave a step that never shrinks.
    for (int guard = 0; step > 0 && emitting_ && guard < 64; ++guard) {
      float t0 = time_;
      float t1 = std::min(t0 + step, cycle);
      if (cycle - t1 < 1e-6f) t1 = cycle;  // close enough: the cycle is complete
      if (t1 <= t0) break;                 // only a rounding crumb of the frame is left
      step = std::max(0.0f, step - (t1 - t0));
      // Carries fractions between frames: at 10 per second a 0.25 s step owes 2.5, emits 2 and
      // keeps 0.5, and the next owes 3.0 and emits 3.
      emitDebt_ += rateOverTime * (t1 - t0);
      int n = static_cast<int>(std::floor(emitDebt_));
      emitDebt_ -= static_cast<float>(n);
      for (auto& b : bursts)
        if (b.time >= t0 && b.time < t1) n += b.count;
      Emit(n);
      time_ = t1;
      if (t1 >= cycle) {
        if (loop) {
          // The rest of the frame runs on into the new cycle: at 4.9 s of a 5 s cycle, a 0.3 s
          // step spends 0.1 s here and 0.2 s in the next pass.
          time_ = 0;
        } else {
          emitting_ = false;
        }
      }
    }
  }
  // Emission ending is not enough to stop; the system counts as playing until its last particle is
  // gone.
  if (state_ == State::Playing && !emitting_ && particles_.empty()) state_ = State::Stopped;
}
