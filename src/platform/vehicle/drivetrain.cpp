// The engine's torque curve and the gearing worked out from the top speed.

#include <algorithm>
#include <cmath>

#include "platform/vehicle/vehicle.h"

namespace {
constexpr float kRpmToRadPerSecond = 2 * Mathf::PI / 60;
constexpr float kTopGearRpm = 0.92f;  // of maxRpm, at topSpeed in the top gear
}  // namespace

float TorqueCurve(float rpm, const VehicleTuning& t) {
  if (!(t.maxRpm > 0) || !std::isfinite(rpm)) return 0;
  const float x = std::max(rpm, 0.0f) / t.maxRpm;
  // Rises from the bottom, flat through the middle, tails off towards the limiter.
  if (x < 0.55f) return 0.65f + 0.35f * x / 0.55f;
  if (x <= 0.85f) return 1;
  if (x <= 1) return 1 - 0.2f * (x - 0.85f) / 0.15f;
  return 0;
}

float FinalDrive(float topSpeedKmh, float wheelRadius, const VehicleTuning& t) {
  const float top = std::isfinite(topSpeedKmh) ? std::max(topSpeedKmh, 5.0f) : 5.0f;
  const float radius = wheelRadius > 0.01f ? wheelRadius : 0.01f;
  const float topGear = t.gearRatios.empty() ? 1.0f : std::max(t.gearRatios.back(), 0.05f);
  const float wheelSpeed = top / 3.6f / radius;                           // rad/s
  const float engineSpeed = kTopGearRpm * t.maxRpm * kRpmToRadPerSecond;  // rad/s
  return std::max(engineSpeed / (wheelSpeed * topGear), 0.01f);
}

float EngineTorque(float topSpeedKmh, float mass, const VehicleTuning& t) {
  const float quoted = t.maxTorque * mass / 1200;
  // In the top gear at topSpeed the wheels get torque * curve * engine speed / car speed; the
  // game may ask for any top speed, so the engine grows until that is twice the air drag there.
  const float v = (std::isfinite(topSpeedKmh) ? std::max(topSpeedKmh, 5.0f) : 5.0f) / 3.6f;
  const float rpm = kTopGearRpm * t.maxRpm;
  const float lift = TorqueCurve(rpm, t) * rpm * kRpmToRadPerSecond;
  if (!(lift > 0)) return quoted;
  const float needed = 2 * std::max(t.drag, 0.0f) * mass * v * v * v / lift;
  return std::max(quoted, needed);
}

float DriveLimit(float speedKmh, float limitKmh) {
  // The last stretch below the limit eases the force out, so the car settles at the limit
  // instead of bouncing off it.
  const float band = std::max(1.5f, 0.01f * limitKmh);
  if (!std::isfinite(speedKmh) || !std::isfinite(limitKmh)) return 0;
  return Mathf::Clamp01((limitKmh - speedKmh) / band);
}
