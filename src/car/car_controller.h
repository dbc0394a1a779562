#pragma once
// CarController: on the level controller's object. Places the chosen car at the level's start
// point, hands it to the vehicle physics controller as the player's vehicle with the player's
// control kind and sound setting, freezes it until the countdown ends, tells the cameras and the
// car's dressing that it is there, and binds the chase camera 0.55 s later.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

class GameObject;
class PlayerModel;
class Transform;
class VehicleController;

class CarController : public Component {
 public:
  Ref<GameObject> car;  // the placed car; empty before LoadCar or when it could not be placed
  int32_t carId = 0;    // catalog id of the placed car

  // Places and prepares the player's car at `transform` (the start point). Null when there is no
  // game controller or the catalog has no car at all.
  VehicleController* LoadCar(Transform& transform);
  Routine InitTripCam(Ref<GameObject> _vehicle);  // 0.55 s, then the chase camera's Init

  // The car this run drives: the trial car while trial runs are left (one is used up), else the
  // current car. Changes the record's trialCount; the caller saves.
  static int32_t ChooseCar(PlayerModel& player);
};
