/*
 * Puts one car model on the showroom stage and tells listeners through class-wide events which
 * car, paint, decal or wheel set to show. Start takes the save record and loads its current car.
 * LoadCar empties the holder, places the new model, fills the stat panel and then raises
 * OnCarLoaded, so listeners find the new model in place. The colour, decal and wheel calls just
 * pass an id on and store nothing.
 */
#include "garage/garage_controller.h"

#include "audio/audio_listener_target.h"
#include "game/car_template.h"
#include "game/catalog_records.h"
#include "game/data_manager.h"
#include "game/player_model.h"
#include "garage/car_info.h"
#include "garage/garage_util.h"
#include "garage/pup_garage.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle.h"
#include "ui/ui_manager.h"

GameObject* PlaceStageCar(Engine& engine, GameObject& holder, const CarModel& car) {
  const Template source = car.carSource ? car.carSource : CarTemplateFor(car);
  GameObject* instance = engine.Instantiate(source, Vector3{}, Quaternion::identity());
  // Parented before the local scale and position are set below, since those are measured from the
  // holder.
  instance->transform().SetParent(&holder.transform(), true);
  // The showroom car stands on the stage: no physics moves it, its engine is off.
  if (auto* body = instance->GetComponent<Rigidbody>()) body->isKinematic = true;
  instance->transform().SetLocalScale(Vector3::one());
  instance->transform().SetLocalPosition({0, 0.25f, 0});
  instance->transform().SetRotation(holder.transform().rotation());
  if (auto* vehicle = instance->GetComponent<VehicleController>()) {
    vehicle->engineRunning = false;
    vehicle->playerControl = false;
  }
  return instance;
}

GarageController::~GarageController() {
  if (Instance == this) Instance = nullptr;
}

void GarageController::Awake() {
  Instance = this;
}

void GarageController::OnDestroy() {
  // Cleared only when it still points here, so a controller that has since been replaced does not
  // wipe the registration of its successor.
  if (Instance == this) Instance = nullptr;
}

void GarageController::Start() {
  _player = GaragePlayer();
  if (_player) LoadCar(_player->currentCar);
}

void GarageController::LoadCar(int32_t carId) {
  // Set before the lookup, so anyone reading it during OnCarLoaded sees the new id, even when the
  // catalog has no such car.
  currentCar = carId;
  GameObject* holder = carModel.get();
  DataManager* data = GarageData();
  const CarModel* car = data ? data->GetCar(carId) : nullptr;
  if (holder) {
    // Off before the deferred destroy, so the old model stops listening before the new one is
    // announced.
    for (const auto& child : holder->children()) {
      child->SetActive(false);
      engine().Destroy(child.get());
    }
  }
  if (car && holder) {
    carInstance = PlaceStageCar(engine(), *holder, *car);
    if (engine().Find("UICamera")) AudioListenerTarget::LookTarget(engine(), "UICamera");
  } else {
    // An unknown id or a missing holder leaves no model on record, yet the event below is still
    // raised with that id.
    carInstance = nullptr;
  }
  if (car && UIManager::Instance && UIManager::Instance->Garage) {
    if (auto* garage = dynamic_cast<PupGarage*>(UIManager::Instance->Garage.get()))
      if (garage->carInfo) garage->carInfo->SetCarInfo(*car);
  }
  OnCarLoaded.Raise(carId);
  if (loadCarParticle) loadCarParticle->Play();
}

void GarageController::ChangeColor(int32_t id) {
  OnColorSelect.Raise(id);
}
void GarageController::ChangeDecal(int32_t id) {
  OnDecalSelect.Raise(id);
}
void GarageController::ChangeWheel(int32_t id) {
  OnWheelSelect.Raise(id);
}

void GarageController::PlayUnlockParticle() {
  if (unlockCarParticle) unlockCarParticle->Play();
}
