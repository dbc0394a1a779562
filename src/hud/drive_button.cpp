/*
 * Each press or release writes one flag of the shared on-screen state, chosen by `control`.
 */
#include "hud/drive_button.h"

#include "platform/vehicle/vehicle.h"

void DriveButton::OnPointerDown(PointerEventData&) {
  Set(true);
}

void DriveButton::OnPointerUp(PointerEventData&) {
  Set(false);
}

void DriveButton::OnDisable() {
  // An idle button writes nothing when hidden, so a flag set by something else stays as it is.
  if (held_) Set(false);
}

void DriveButton::Set(bool on) {
  held_ = on;
  OnScreenControls& c = Vehicles(engine()).onScreen;
  switch (control) {
    case DriveControl::Gas:
      c.gas = on;
      break;
    case DriveControl::Brake:
      c.brake = on;
      break;
    case DriveControl::Left:
      c.left = on;
      break;
    case DriveControl::Right:
      c.right = on;
      break;
    case DriveControl::Boost:
      c.boost = on;
      break;
  }
}
