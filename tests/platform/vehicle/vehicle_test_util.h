#pragma once
// A flat world for the car tests: a ground slab (top face y = 0) several kilometres wide, the
// vehicle package, and a car built from the template.

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "platform/app/drive_input.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"

inline constexpr VehicleInputs kFullThrottle{1, 0, 0, 0, false};

class VehicleTest : public ::testing::Test {
 protected:
  VehicleTest() {
    GameObject* ground = engine.CreateObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {8000, 1, 8000};
  }

  // A car standing on the ground (raised a little, as the game places it).
  VehicleController* SpawnCar(Vector3 position = {0, 0.2f, 0},
                              Quaternion rotation = Quaternion::identity(),
                              const VehicleSpec& spec = {}) {
    GameObject* car = engine.Instantiate(MakeCarTemplate(spec), position, rotation);
    return car->GetComponent<VehicleController>();
  }

  // Drives the car with fixed inputs through the input hook (player input switched off).
  static void Hold(VehicleController* car, VehicleInputs in) {
    car->playerControl = false;
    car->inputStep = [in](VehicleController&, VehicleInputs& out) { out = in; };
  }

  // Runs frames while `each` sees every frame; stops early when it returns false.
  void Run(float seconds, const std::function<bool()>& each = {}) {
    const int frames = static_cast<int>(std::lround(seconds * 60));
    for (int i = 0; i < frames; ++i) {
      engine.Tick(1.0f / 60);
      if (each && !each()) return;
    }
  }

  static float Heading(const VehicleController* car) {  // degrees, clockwise seen from above
    Vector3 f = car->transform().forward();
    return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
  }
  static float ForwardSpeed(VehicleController* car) {  // m/s, negative backwards
    return Vector3::Dot(car->rigidbody()->velocity(), car->transform().forward());
  }

  Engine engine;
  PhysicsSystem& physics = Physics(engine);
  VehicleSystem& vehicles = Vehicles(engine);
  DriveInput& keys = DriveControls(engine).input;
};
