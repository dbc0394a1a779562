/*
 * Switches the speed lines only when the combined car and on-screen boost input changes.
 */
#include "camera/motions_blur.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/vehicle/vehicle.h"

void MotionsBlur::FixedUpdate() {
  GameObject* blast = speedBlast.get();
  if (!blast) return;
  const VehicleController* car = Vehicles(engine()).playerVehicle();
  const bool held = (car && car->inputs.boost > 0) || Vehicles(engine()).onScreen.boost;
  if (held && isActiveBlur) {
    blast->SetActive(true);
    isActiveBlur = false;
  } else if (!held && !isActiveBlur) {
    // The flag starts false, so the first step without boost also hides them.
    blast->SetActive(false);
    isActiveBlur = true;
  }
}
