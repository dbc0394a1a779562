/*
 * Chooses a car id from the player record, resolves it to a catalog entry, instantiates that
 * entry's template at the start point and registers the result as the player's vehicle. The
 * vehicle is tuned and frozen before the level rig and the OnCarLoaded listeners hear of it. A
 * routine binds the chase camera afterwards.
 */
#include "car/car_controller.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "car/car_action.h"
#include "game/car_template.h"
#include "game/data_manager.h"
#include "game/game_controller.h"
#include "level/level_controller.h"
#include "level/outside_calls.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/vehicle/vehicle.h"

// Each call with a trial left spends one: trialCount 2 and trialCar 5 return 5 and leave 1. Call
// it once per load.
int32_t CarController::ChooseCar(PlayerModel& player) {
  if (player.trialCount >= 1 && player.trialCar >= 1) {
    player.trialCount -= 1;
    return player.trialCar;
  }
  return player.currentCar;
}

VehicleController* CarController::LoadCar(Transform& transform) {
  GameController* game = GameController::Instance;
  if (!game) return nullptr;
  DataManager* data = DataManager::Instance;
  if (!data) {
    spdlog::error("no catalog: the level has no car");
    return nullptr;
  }
  PlayerModel& player = game->_player;
  int32_t id = ChooseCar(player);
  const CarModel* model = data->GetCar(id);
  if (!model) {
    // An id the catalog lacks (an old record, a removed car) drives car 1 rather than nothing.
    spdlog::warn("car {} is not in the catalog; driving car 1", id);
    id = 1;
    model = data->GetCar(1);
  }
  // Car 1 may be missing too; then the first entry drives, and null remains only for an empty
  // list.
  if (!model && !data->cars().listCars.empty()) model = &data->cars().listCars.front();
  if (!model) {
    spdlog::error("the catalog has no car to drive");
    return nullptr;
  }
  // A fallback may have replaced the car, so the id is read back from the entry in use.
  id = model->carId;

  const Template source = model->carSource ? model->carSource : CarTemplateFor(*model);
  GameObject* obj = engine().Instantiate(source, transform.position() + Vector3{0, 0.2f, 0},
                                         transform.localRotation(), &gameObject());
  car = obj;
  carId = id;
  AudioListenTo(engine().Find("Trip_Camera"));

  VehicleSystem& vehicles = Vehicles(engine());
  VehicleController* vehicle = vehicles.RegisterPlayerVehicle(obj);
  if (!vehicle) {
    spdlog::error("car {} has no vehicle controller", id);
    return nullptr;
  }
  // A zero, negative, infinite or NaN speed leaves the controller's own topSpeed in place.
  if (std::isfinite(model->speed) && model->speed > 0) vehicle->topSpeed = model->speed;
  vehicles.SetControlKind(static_cast<int32_t>(player.driveType));
  vehicle->engineRunning = false;
  const float volume = player.sound ? 1.0f : 0.0f;
  vehicle->idleEngineSoundVolume = volume;
  vehicle->maxEngineSoundVolume = volume;
  vehicles.settings.maxBrakeSoundVolume = volume;

  CarAction* action = obj->GetComponent<CarAction>();
  if (!action) action = obj->AddComponent<CarAction>();  // a template built without it
  action->PauseCar(true);

  if (LevelRigExists()) LevelRigInit(*vehicle);
  LevelController::OnCarLoaded.Raise(id);
  StartRoutine(InitTripCam(obj));
  return vehicle;
}

// The Ref is taken by value, so the coroutine holds its own copy across the wait and can test
// whether the car is still there.
Routine CarController::InitTripCam(Ref<GameObject> _vehicle) {
  co_await WaitForSeconds(0.55f);
  if (!_vehicle) co_return;
  if (VehicleController* vehicle = _vehicle->GetComponent<VehicleController>())
    TripCameraInit(*vehicle);
}
