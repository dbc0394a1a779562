#include "game/car_template.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <spdlog/spdlog.h>

#include "audio/vehicle_sound.h"
#include "car/car_action.h"
#include "garage/car_dressing.h"

namespace {

// Keeps one measure of a car inside what the vehicle physics can drive, saying so when it must.
float Within(float value, float lo, float hi, const CarModel& car, const char* what) {
  if (std::isfinite(value) && value >= lo && value <= hi) return value;
  const float kept = std::isfinite(value) ? std::clamp(value, lo, hi) : lo;
  spdlog::warn("Car {} ('{}'): {} {} is outside {}..{}; using {}", car.carId, car.carName, what,
               value, lo, hi, kept);
  return kept;
}

}  // namespace

VehicleSpec ToVehicleSpec(const CarModel& car) {
  const CarBody& b = car.body;
  VehicleSpec s;
  s.length = Within(b.length, 1.5f, 12, car, "length");
  s.width = Within(b.width, 0.8f, 4, car, "width");
  s.height = Within(b.height, 0.6f, 4, car, "height");
  s.wheelBase = Within(b.wheelBase, 0.5f, s.length, car, "wheel base");
  s.track = Within(b.track, 0.5f, s.width, car, "track");
  s.wheelRadius =
      Within(b.wheelRadius, 0.1f, std::min(1.0f, 0.45f * s.height), car, "wheel radius");
  s.mass = Within(b.mass, 100, 50000, car, "mass");
  s.bodyColor = b.bodyColor;
  s.trimColor = b.trimColor;
  // Tyres in proportion to the car: the default build's 0.25 m on a 1.8 m wide body.
  s.wheelWidth = std::clamp(0.14f * s.width, 0.1f, 0.5f * (s.width - s.track) + 0.2f);
  if (std::isfinite(car.speed) && car.speed > 0) s.topSpeed = car.speed;
  return s;
}

VehicleSpec ToVehicleSpec(const CarModel& car, const WheelStyle& wheels) {
  VehicleSpec s = ToVehicleSpec(car);
  const float radius =
      s.wheelRadius * (std::isfinite(wheels.radiusFactor) ? wheels.radiusFactor : 1);
  const float width = s.wheelWidth * (std::isfinite(wheels.widthFactor) ? wheels.widthFactor : 1);
  s.wheelRadius = std::clamp(radius, 0.1f, std::min(1.0f, 0.45f * s.height));
  s.wheelWidth = std::clamp(width, 0.05f, 1.0f);
  return s;
}

Template CarTemplateFor(const CarModel& car) {
  Template t = MakeCarTemplate(ToVehicleSpec(car));
  t.name = car.carName.empty() ? "Car" + std::to_string(car.carId) : car.carName;
  t.build = [body = std::move(t.build)](GameObject& root) {
    body(root);
    AttachVehicleSound(root);  // engine and brake sounds
    root.AddComponent<CarAction>();  // freezing, finish mode and flip recovery
    AttachCarDressing(root);         // paint, decal and wheel set follow the garage
  };
  return t;
}

void BuildCarSources(std::vector<CarModel>& cars) {
  for (CarModel& car : cars)
    if (!car.carSource) car.carSource = CarTemplateFor(car);
}
