#include "car/car_action.h"

#include <spdlog/spdlog.h>

#include "level/level_controller.h"
#include "level/outside_calls.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"

namespace {

// The level controller of the running scene: searched for, as the car is not below it in every
// scene (the garage shows cars too).
LevelController* FindLevel(Engine& engine) {
  if (LevelController::Instance) return LevelController::Instance;
  return engine.FindObjectOfType<LevelController>();
}

}  // namespace

float FinishSpeedFactor(float speedKmh) {
  if (speedKmh < 40) return 2;
  if (speedKmh > 80) return 0.5f;
  return 1;
}

void CarAction::Awake() {
  VehicleController* vehicle = GetComponent<VehicleController>();
  if (!vehicle) return;
  // The hooks hold a weak handle: a hook may outlive this component if someone removes it.
  Ref<CarAction> self(this);
  vehicle->inputStep = [self](VehicleController& car, VehicleInputs& in) {
    if (CarAction* action = self.get()) action->FinishInputStep(car, in);
  };
  vehicle->resetStep = [self](VehicleController& car) {
    if (CarAction* action = self.get()) action->FlipResetStep(car);
  };
}

void CarAction::PauseCar(bool active) {
  Rigidbody* body = GetComponent<Rigidbody>();
  if (!body) return;
  body->isKinematic = active;
  if (!active) {
    // Released at rest: a respawned or resumed car never keeps the speed it was frozen with.
    body->SetVelocity(Vector3::zero());
    body->SetAngularVelocity(Vector3::zero());
  }
}

void CarAction::FinishLevel() {
  // Several colliders of the car, or a second crossing during the drift, reach here again.
  if (finishEntered_) return;
  finishEntered_ = true;
  animationFinish = true;
  timeAnimation = 0;
  VehicleController* vehicle = GetComponent<VehicleController>();
  if (vehicle) {
    vehicle->playerControl = false;
    if (Rigidbody* body = vehicle->rigidbody())
      body->SetVelocity(body->velocity() * FinishSpeedFactor(vehicle->speed()));
  }
  CamerasFinishDrift();
}

void CarAction::FinishInputStep(VehicleController& car, VehicleInputs& in) {
  if (!animationFinish) return;
  timeAnimation += car.time().deltaTime;
  in.boost = 0;
  in.brake = 0;
  in.steer = 0;
  if (timeAnimation > kFinishModeTime) {
    animationFinish = false;
    if (LevelController* level = FindLevel(engine())) level->StartFinishSequence();
  } else if (timeAnimation > kFinishCameraTime) {
    in.brake = 1;
    in.steer = -1;
    CamerasFinishLevelCamera();
  } else if (timeAnimation > kFinishRollTime) {
    in.brake = 1;
    in.steer = -1;
  }
}

void CarAction::FlipResetStep(VehicleController& car) {
  const Rigidbody* body = car.rigidbody();
  if (!body || body->isKinematic) return;
  if (!Vehicles(engine()).settings.autoReset || car.speed() >= kFlipMaxSpeed) return;
  const float roll = car.RollAngle();
  // The timer is not cleared when the car rights itself; only a recovery clears it.
  if (roll > 60 && roll < 300) car.resetTimer += car.time().deltaTime;
  if (car.resetTimer <= kFlipResetDelay) return;
  ++resetCount;
  if (resetCount >= kFlipResetsBeforeStuck) {
    spdlog::info("car righted {} times: the run fails as stuck", resetCount);
    if (LevelController* level = FindLevel(engine())) level->FailLevel(FAIL_TYPE::STUCK);
  }
  car.RightVehicle(kFlipResetLift);
  car.resetTimer = 0;
}
