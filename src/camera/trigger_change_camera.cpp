/*
 * Lets a car through once per pass, then drives whichever of the two camera systems is present. A
 * flying zone changes the view and slows time for a fast car, and schedules the pop-up and the
 * return to the chase view; a landing zone returns at once and announces a second later.
 */
#include "camera/trigger_change_camera.h"

#include "audio/audio_controller.h"
#include "camera/camera_controller.h"
#include "camera/trip_camera_controller.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"
#include "ui/ui_manager.h"

void TriggerChangeCamera::OnTriggerEnter(Collider* other) {
  // Enter stands last because it records the collider; only the player's may reach it.
  if (!other || !other->gameObject().CompareTag("Player") || !player_.Enter(other)) return;
  if (type == ChangeType::Flying) {
    Flying();
  } else {
    TPS();
    Invoke("ShowPopupPerfectLand", 1.0f, [this] { ShowPopupPerfectLand(); });
  }
}

void TriggerChangeCamera::Flying() {
  const VehicleController* car = Vehicles(engine()).playerVehicle();
  // A missing player car counts as slow.
  const bool fast = car && car->speed() >= kFlightSpeed;
  // A zone with a broken slow-motion value would stop time (0) or speed it up; such a zone
  // flies at normal speed instead.
  const float slow = timeSlow > 0 && timeSlow <= 1 ? timeSlow : 1.0f;
  if (CameraController* rig = CameraController::instance; rig && fast) {
    rig->TPSCameraToFlying();
    engine().time().timeScale = slow;
  }
  if (Trip_CameraController* trip = Trip_CameraController::Instance; trip && fast) {
    trip->TPSCameraToFlying();
    engine().time().timeScale = slow;
  }
  // A slow of 0.33 gives delays of 0.11 and about 3.03; the range check above rules out a division
  // by zero.
  Invoke("ShowPopupWow", slow / 3, [this] { ShowPopupWow(); });
  Invoke("TPS", 1 / slow, [this] { TPS(); });
}

void TriggerChangeCamera::TPS() {
  // Time is restored under the same condition that Flying needs to change it: a camera system
  // exists.
  if (CameraController* rig = CameraController::instance) {
    rig->FlyingToTPSCamera();
    engine().time().timeScale = 1;
  }
  if (Trip_CameraController* trip = Trip_CameraController::Instance) {
    trip->FlyingToTPSCamera();
    engine().time().timeScale = 1;
  }
}

void TriggerChangeCamera::ShowPopupWow() {
  if (AudioController* audio = AudioController::Instance) audio->Wow();
  if (UIManager* ui = UIManager::Instance) ui->ShowAwow();
}

void TriggerChangeCamera::ShowPopupPerfectLand() {
  if (AudioController* audio = AudioController::Instance) audio->Wow();
  if (UIManager* ui = UIManager::Instance) ui->ShowPerfectLand();
}

void TriggerChangeCamera::OnTriggerExit(Collider* other) {
  if (other) player_.Exit(other);
}
