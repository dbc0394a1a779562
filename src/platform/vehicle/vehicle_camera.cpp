// The vehicle package's own cameras: one component that places its object for each mode.

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/vehicle/vehicle.h"

namespace {

Vector3 FlatForward(const Transform& t) {
  Vector3 f = t.forward();
  f.y = 0;
  return f.sqrMagnitude() > 1e-6f ? f.normalized() : Vector3::forward();
}

}  // namespace

void VehicleCamera::LateUpdate() {
  VehicleSystem& vehicles = Vehicles(engine());
  VehicleController* car = target ? target.get() : vehicles.playerVehicle();
  if (!car) {
    placed_ = false;
    return;
  }
  const CameraMode mode = vehicles.cameraMode();
  const bool snap = !placed_ || mode != lastMode_ || !(lastTarget_ == car);
  Place(*car, mode, snap);
  lastMode_ = mode;
  lastTarget_ = car;
  placed_ = true;
}

void VehicleCamera::Place(VehicleController& car, CameraMode mode, bool snap) {
  Transform& cam = transform();
  const Transform& body = car.transform();
  const Vector3 centre = body.position();
  const Vector3 aim = centre + Vector3::up() * lookHeight;
  const VehicleSpec& s = car.spec;
  const float dt = time().deltaTime;
  const float follow = snap ? 1.0f : 1.0f - std::exp(-followSharpness * dt);
  switch (mode) {
    case CameraMode::Chase: {
      const Vector3 want = centre - FlatForward(body) * distance + Vector3::up() * height;
      cam.SetPosition(Vector3::Lerp(cam.position(), want, follow));
      cam.LookAt(aim);
      break;
    }
    case CameraMode::FirstPerson:
      // The driver's eyes: left seat, just under the roof.
      cam.SetPosition(body.TransformPoint({-0.22f * s.width, 0.85f * s.height, -0.05f * s.length}));
      cam.SetRotation(body.rotation());
      break;
    case CameraMode::Wheel:
      // Low beside the right front wheel, looking down the road.
      cam.SetPosition(body.TransformPoint(
          {0.5f * s.width + 0.2f, 1.2f * s.wheelRadius, 0.5f * s.wheelBase - 0.4f}));
      cam.SetRotation(body.rotation());
      break;
    case CameraMode::Fixed:
      // Stays where it was when the mode was chosen (or where a chase camera would have been).
      if (snap && !placed_)
        cam.SetPosition(centre - FlatForward(body) * distance + Vector3::up() * height);
      cam.LookAt(aim);
      break;
    case CameraMode::Cinematic: {
      if (snap) orbitAngle_ = std::atan2(body.forward().x, body.forward().z) * Mathf::Rad2Deg;
      orbitAngle_ = std::fmod(orbitAngle_ + orbitSpeed * dt, 360.0f);
      const Vector3 around =
          Quaternion::AngleAxis(orbitAngle_, Vector3::up()) * Vector3(0, 0, -1.3f * distance);
      cam.SetPosition(centre + around + Vector3::up() * (0.6f * height));
      cam.LookAt(aim);
      break;
    }
    case CameraMode::Top:
      cam.SetPosition(centre + Vector3::up() * topHeight);
      cam.SetRotation(Quaternion::LookRotation(Vector3::down(), FlatForward(body)));
      break;
  }
}
