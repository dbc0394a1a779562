// The on-screen control kinds and the keyboard or gamepad, as car inputs.

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/vehicle/vehicle.h"

namespace {

constexpr float kTiltDeadZone = 2;    // degrees of roll the hands make anyway
constexpr float kTiltFullLock = 30;   // degrees of roll for full lock
constexpr float kWheelFullLock = 90;  // degrees of the on-screen wheel for full lock
constexpr float kStickDeadZone = 0.15f;

float Finite(float v) {
  return std::isfinite(v) ? v : 0.0f;
}

// Nothing inside the dead zone, then a linear ramp up to full at `full`.
float Shaped(float v, float deadZone, float full) {
  v = Finite(v);
  const float a = std::fabs(v);
  if (a <= deadZone) return 0;
  return std::copysign(Mathf::Clamp01((a - deadZone) / (full - deadZone)), v);
}

}  // namespace

ControlKind ControlKindFromInt(int32_t value) {
  if (value >= 0 && value <= 3) return static_cast<ControlKind>(value);
  spdlog::warn("Unknown control kind {}; using the touch buttons", value);
  return ControlKind::TouchButtons;
}

VehicleInputs MapControls(ControlKind kind, const OnScreenControls& c) {
  VehicleInputs in;
  in.throttle = c.gas ? 1.0f : 0.0f;
  in.brake = c.brake ? 1.0f : 0.0f;
  in.boost = c.boost ? 1.0f : 0.0f;
  in.handbrake = c.handbrake;
  switch (kind) {
    case ControlKind::TouchButtons:
      in.steer = (c.right ? 1.0f : 0.0f) - (c.left ? 1.0f : 0.0f);
      break;
    case ControlKind::Tilt:
      in.steer = Shaped(c.tiltAngle, kTiltDeadZone, kTiltFullLock);
      break;
    case ControlKind::SteeringWheel:
      in.steer = Mathf::Clamp(Finite(c.wheelAngle) / kWheelFullLock, -1.0f, 1.0f);
      break;
    case ControlKind::Joystick: {
      in.steer = Shaped(c.joystick.x, kStickDeadZone, 1);
      const float y = Shaped(c.joystick.y, kStickDeadZone, 1);
      in.throttle = std::max(in.throttle, std::max(y, 0.0f));
      in.brake = std::max(in.brake, std::max(-y, 0.0f));
      break;
    }
  }
  return in;  // every value above is already in range
}

VehicleInputs FromDriveInput(const DriveInput& d) {
  VehicleInputs in;
  in.throttle = d.throttle;
  in.brake = d.brake;
  in.steer = d.steer;
  in.boost = d.boost ? 1.0f : 0.0f;
  in.handbrake = d.handbrake;
  return in;  // CombineInputs and the controller tame the values
}

VehicleInputs CombineInputs(const VehicleInputs& a, const VehicleInputs& b) {
  VehicleInputs in;
  in.throttle = std::max(a.throttle, b.throttle);
  in.brake = std::max(a.brake, b.brake);
  in.steer = std::fabs(a.steer) >= std::fabs(b.steer) ? a.steer : b.steer;
  in.boost = std::max(a.boost, b.boost);
  in.handbrake = a.handbrake || b.handbrake;
  return SanitizeInputs(in);
}

VehicleInputs SanitizeInputs(VehicleInputs in) {
  in.throttle = Mathf::Clamp01(Finite(in.throttle));
  in.brake = Mathf::Clamp01(Finite(in.brake));
  in.steer = Mathf::Clamp(Finite(in.steer), -1.0f, 1.0f);
  in.boost = Mathf::Clamp01(Finite(in.boost));
  return in;
}
