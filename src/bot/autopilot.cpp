#include "bot/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"

namespace {

constexpr float kKmh = 3.6f;
constexpr float kWindowBack = 6;        // metres behind the last place searched first
constexpr float kWindowAhead = 12;      // ... and ahead
constexpr float kLostOffset = 12;       // farther than this from the line near the last place:
                                        // the car was moved (a respawn); search the whole line
constexpr float kBrakeLookAhead = 200;  // metres of line checked for a slower stretch
constexpr float kReaction = 0.3f;       // seconds before the brakes bite, in the braking plan
constexpr float kCrawlKmh = 6;          // slower than this the brake would engage reverse
constexpr float kBoostMargin = 25;      // km/h below the target before it boosts
constexpr float kBoostMaxSteer = 0.15f;
constexpr float kAirPitchGain = 1.0f / 12;  // input per degree of pitch error in the air

Vector3 Flat(Vector3 v) {
  return {v.x, 0, v.z};
}

float FlatSqrDistance(Vector3 a, Vector3 b) {
  const float x = a.x - b.x, z = a.z - b.z;
  return x * x + z * z;
}

// The first of the ascending distances `at` for which `before` is false (std::upper_bound or
// std::lower_bound, as `before` says), walked to from `hint`, which is left there: the places the
// autopilot asks for move little from one frame to the next.
template <class Before>
size_t WalkTo(const std::vector<float>& at, size_t& hint, Before before) {
  size_t i = std::min(hint, at.size());
  while (i < at.size() && before(at[i])) ++i;
  while (i > 0 && !before(at[i - 1])) --i;
  hint = i;
  return i;
}

// The first point beyond `distance`, and the first at or beyond it.
size_t FirstBeyond(const std::vector<float>& at, float distance, size_t& hint) {
  return WalkTo(at, hint, [distance](float a) { return a <= distance; });
}
size_t FirstFrom(const std::vector<float>& at, float distance, size_t& hint) {
  return WalkTo(at, hint, [distance](float a) { return a < distance; });
}

// Degrees above the horizon of a direction.
float PitchOf(Vector3 v) {
  return std::atan2(v.y, std::hypot(v.x, v.z)) * Mathf::Rad2Deg;
}

}  // namespace

Autopilot& Autopilots(Engine& engine) {
  if (auto* a = engine.GetSystem<Autopilot>()) return *a;
  return engine.AddSystem<Autopilot>(engine);
}

// ---- the route ----------------------------------------------------------------------------------

void Autopilot::Drive(const std::vector<DrivingPoint>& line, const Transform* trackRoot) {
  line_.clear();
  at_.clear();
  flat_.clear();
  slowestAhead_.clear();
  for (const DrivingPoint& p : line) {
    DrivingPoint w = p;
    if (trackRoot) w.position = trackRoot->TransformPoint(p.position);
    line_.push_back(w);
    at_.push_back(
        at_.empty() ? 0
                    : at_.back() + Vector3::Distance(line_[line_.size() - 2].position, w.position));
  }
  for (size_t i = 1; i < line_.size(); ++i) {
    const Vector3 a = Flat(line_[i - 1].position), ab = Flat(line_[i].position) - a;
    flat_.push_back({a, ab, ab.sqrMagnitude()});
  }
  slowestAhead_.assign(line_.size(), 0);
  for (size_t i = line_.size(); i-- > 0;) {
    const float vi = line_[i].speed / kKmh;
    slowestAhead_[i] = i + 1 < line_.size() ? std::min(vi * vi, slowestAhead_[i + 1]) : vi * vi;
  }
  Random random(settings.seed);
  phase1_ = random.Range(0.0f, 2 * Mathf::PI);
  phase2_ = random.Range(0.0f, 2 * Mathf::PI);
  driving_ = line_.size() >= 2;
  located_ = false;
  leaving_ = false;
  held_ = false;
  pieceHint_ = progressHint_ = windowHint_ = 0;
  progress_ = offset_ = target_ = 0;
}

void Autopilot::Stop() {
  if (driving_) DriveControls(engine_).input = {};
  driving_ = false;
  last_ = {};
}

float Autopilot::lineLength() const {
  return at_.empty() ? 0 : at_.back();
}

// ---- the line -----------------------------------------------------------------------------------

Vector3 Autopilot::PointAt(float distance, size_t& hint) const {
  if (line_.empty()) return {};
  if (distance <= 0) return line_.front().position;
  const size_t i = FirstBeyond(at_, distance, hint);
  if (i == at_.size()) {
    // Past the end: straight on along the last piece.
    const Vector3 a = line_[line_.size() - 2].position, b = line_.back().position;
    const float len = std::max(at_.back() - at_[at_.size() - 2], 1e-3f);
    return b + (b - a) * ((distance - at_.back()) / len);
  }
  const float len = std::max(at_[i] - at_[i - 1], 1e-3f);
  return Vector3::Lerp(line_[i - 1].position, line_[i].position, (distance - at_[i - 1]) / len);
}

float Autopilot::SpeedAhead(float from, float carKmh, size_t& hint) const {
  // What the line asks here, then every point ahead that the car could still brake for.
  size_t i = std::max<size_t>(1, FirstBeyond(at_, from, hint));
  float here = line_.back().speed;
  if (i < line_.size()) {
    const float len = std::max(at_[i] - at_[i - 1], 1e-3f);
    const float t = Mathf::Clamp01((from - at_[i - 1]) / len);
    here = Mathf::Lerp(line_[i - 1].speed, line_[i].speed, t);
  }
  // The root is taken once, of the smallest square: it grows with its argument, so the result is
  // the same as the smallest of the roots. The braking distance only grows along the line, so
  // once the slowest point still ahead could not beat the best even here, the search is over.
  const float v = carKmh / kKmh;
  const bool growing = settings.plannedBrake >= 0;
  float slowest = std::numeric_limits<float>::infinity();  // (m/s)², the lowest of v² + 2 a d
  for (; i < line_.size() && at_[i] - from < kBrakeLookAhead; ++i) {
    const float d = std::max(0.0f, at_[i] - from - v * kReaction);
    const float room = 2 * settings.plannedBrake * d;
    if (growing && slowestAhead_[i] + room >= slowest) break;
    const float vi = line_[i].speed / kKmh;
    slowest = std::min(slowest, vi * vi + room);
  }
  return std::isinf(slowest) ? here : std::min(here, std::sqrt(slowest) * kKmh);
}

void Autopilot::Locate(Vector3 car) {
  float best = std::numeric_limits<float>::max(), bestAt = 0;
  auto search = [&](float lo, float hi) {
    const size_t first = std::max<size_t>(1, FirstFrom(at_, lo, windowHint_));
    for (size_t i = first; i < line_.size() && at_[i - 1] <= hi; ++i) {
      const FlatSegment& seg = flat_[i - 1];
      const Vector3 a = seg.from, ab = seg.along;
      const float len2 = seg.length2;
      const float t = len2 > 0 ? Mathf::Clamp01(Vector3::Dot(Flat(car) - a, ab) / len2) : 0;
      const float d = FlatSqrDistance(car, a + ab * t);  // squared: the root only of the best
      if (d < best) {
        best = d;
        bestAt = at_[i - 1] + t * (at_[i] - at_[i - 1]);
      }
    }
  };
  if (located_) search(progress_ - kWindowBack, progress_ + kWindowAhead);
  if (!located_ || best > kLostOffset * kLostOffset) {
    best = std::numeric_limits<float>::max();
    search(-1, std::numeric_limits<float>::max());
  }
  located_ = true;
  progress_ = bestAt;
  offset_ = std::sqrt(best);
}

float Autopilot::Wander(float distance) const {
  if (settings.wander <= 0) return 0;
  return settings.wander *
         (0.6f * std::sin(distance / 37 + phase1_) + 0.4f * std::sin(distance / 13 + phase2_));
}

// ---- one decision -------------------------------------------------------------------------------

DriveInput Autopilot::Decide(const VehicleController& car) {
  DriveInput in;
  if (!driving_) return in;
  const Transform& t = car.transform();
  const Vector3 pos = t.position();
  const float kmh = car.speed();
  Locate(pos);

  if (settings.leaveRoadAt >= 0 && progress_ >= settings.leaveRoadAt) leaving_ = true;
  if (leaving_) {
    in.throttle = 1;
    in.steer = Mathf::Clamp(settings.leaveSteer, -1.0f, 1.0f);
    target_ = car.topSpeed;
    return in;
  }

  // Steering: pure pursuit on a point ahead, shifted sideways by the wander.
  const float ahead = settings.lookAhead + settings.lookAheadPerKmh * kmh;
  const Vector3 behindAim = PointAt(progress_ + ahead - 1, pieceHint_);
  Vector3 aim = PointAt(progress_ + ahead, pieceHint_);
  const Vector3 along = Flat(PointAt(progress_ + ahead + 1, pieceHint_) - behindAim);
  if (along.sqrMagnitude() > 1e-6f) {
    const Vector3 side = Vector3::Cross(Vector3::up(), along.normalized());
    aim = aim + side * Wander(progress_ + ahead);
  }
  const Vector3 local = Quaternion::Inverse(t.rotation()) * (aim - pos);
  const float reach = std::max(std::sqrt(local.x * local.x + local.z * local.z), 1.0f);
  const float alpha = std::atan2(local.x, local.z);
  const float curvature = 2 * std::sin(alpha) / reach;
  const VehicleTuning& tune = car.spec.tuning;
  const float wheelDeg = std::atan(curvature * car.spec.wheelBase) * Mathf::Rad2Deg;
  const float lock = Mathf::Lerp(tune.maxSteerAngle, tune.highSpeedSteerAngle,
                                 Mathf::Clamp01(kmh / std::max(car.topSpeed, 1.0f)));
  in.steer = Mathf::Clamp(wheelDeg / std::max(lock, 1.0f), -1.0f, 1.0f);

  // Speed: hold the line's target, braking early enough for what comes.
  target_ = SpeedAhead(progress_, kmh, progressHint_) * settings.speedScale;
  const float past = progress_ - lineLength();
  if (past > -1) target_ = 0;  // the end of the line: come to a stop
  const float err = target_ - kmh;
  if (err > -2) {
    in.throttle = Mathf::Clamp01((err + 2) / 6);
  } else if (err < -6 && kmh > kCrawlKmh) {
    in.brake = Mathf::Clamp01((-err - 6) / 10);
  }
  if (target_ <= 0) {
    in.throttle = 0;
    in.handbrake = kmh < kCrawlKmh;  // the pedal would engage reverse at a standstill
    in.brake = kmh >= kCrawlKmh ? 1.0f : 0.0f;
  }
  in.boost = settings.useBoost && err > kBoostMargin && std::fabs(in.steer) < kBoostMaxSteer &&
             car.isGrounded();

  // In the air: wheels straight (steer would roll the car), nose along the flight with the
  // throttle (noses down) and the brake (noses up).
  if (!car.isGrounded()) {
    in.steer = 0;
    in.boost = false;
    const float pitchError =
        PitchOf(t.forward()) - PitchOf(car.rigidbody() ? car.rigidbody()->velocity() : t.forward());
    const float push = Mathf::Clamp(pitchError * kAirPitchGain, -1.0f, 1.0f);
    in.throttle = std::max(0.0f, push);
    in.brake = std::max(0.0f, -push);
  }
  return in;
}

void Autopilot::BeforeFrame(Engine& engine) {
  if (!driving_) return;
  VehicleController* car = Vehicles(engine).playerVehicle();
  if (!car) return;
  // A decision every other frame (30 a second), held in between as a player's hands hold the
  // keys: a decision is most of the autopilot's work, and a frame later is well inside what a
  // player takes to react. Where the car is on the line is followed every frame.
  if (held_) {
    Locate(car->transform().position());
  } else {
    last_ = Decide(*car);
  }
  held_ = !held_;
  DriveControls(engine).input = last_;
}
