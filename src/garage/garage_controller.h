#pragma once
// GarageController: the showroom of the garage scene. It puts the chosen car model on the stage
// and announces every change of car, paint, decal and wheel set through four class-wide events,
// to which the showroom car's dressing (car_dressing.h) and the garage lists listen while they
// are enabled. Reached through `Instance`; every caller tests it first.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"

class Engine;
class GameObject;
class ParticleSystem;
struct CarModel;
class PlayerModel;
class Transform;

// The car as the stage shows it: an instance of its template under `holder`, standing on it, held
// still with its engine off. Returns the instance.
GameObject* PlaceStageCar(Engine& engine, GameObject& holder, const CarModel& car);

class GarageController : public Component {
 public:
  static inline GarageController* Instance = nullptr;  // the showroom; null when none

  // ---- selections, broadcast with an id (they live as long as the program) -----------------
  static inline Event<int32_t> OnCarLoaded;    // a car model was placed on the stage
  static inline Event<int32_t> OnColorSelect;  // a paint is to be shown
  static inline Event<int32_t> OnDecalSelect;  // a decal is to be shown
  static inline Event<int32_t> OnWheelSelect;  // a wheel set is to be shown

  // ---- fields (scene-set values first) ---------------------------------------------------------
  Ref<GameObject> carModel;               // the stage holder; the car model is its only child
  Ref<ParticleSystem> loadCarParticle;    // played when a car is placed (optional)
  Ref<ParticleSystem> unlockCarParticle;  // played by the buy operations (optional)
  Ref<GameObject> carHolder;              // root under which the wheel colliders are found
  PlayerModel* _player = nullptr;         // the save record, taken when the scene starts
  int32_t currentCar = 0;                 // id of the car on the stage; 0 before the first
  Ref<GameObject> carInstance;            // the car model on the stage

  // ---- operations ------------------------------------------------------------------------------
  void LoadCar(int32_t carId);   // replace the stage car, fill the stat panel, OnCarLoaded
  void ChangeColor(int32_t id);  // raise OnColorSelect
  void ChangeDecal(int32_t id);  // raise OnDecalSelect
  void ChangeWheel(int32_t id);  // raise OnWheelSelect
  void PlayUnlockParticle();     // unlockCarParticle, when set

  // ---- hooks -----------------------------------------------------------------------------------
  void Awake() override;      // becomes Instance
  void Start() override;      // takes the save record, places its current car
  void OnDestroy() override;  // lets go of Instance
  ~GarageController() override;
};
