/*
 * Hands the picture from the intro camera to the chase camera, then relays later calls mostly as
 * flags that the chase camera acts on in its next follow step. Init comes first: it arms the
 * finish shot and starts the timed hand-over. At the end, FinishDiftCar stops the following before
 * FinishLevelCamera starts the closing move.
 */
#include "camera/trip_camera_controller.h"

#include "camera/camera_holders.h"
#include "camera/trip_camera.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/vcam/vcam.h"
#include "platform/vehicle/vehicle.h"

void Trip_CameraController::Awake() {
  Instance = this;
}

void Trip_CameraController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void Trip_CameraController::Init(VehicleController* car) {
  mCar = car;
  isPlayCameraFinish = true;
  GameObject* target = car ? &car->gameObject() : nullptr;
  if (VirtualCamera* finish = finishCam.get()) {
    SetCameraTargets(finish, target, target);
    finish->gameObject().SetActive(false);
  }
  if (::Trip_Camera* cam = trip_Camera.get()) {
    // Keeps its virtual camera off during the intro; enabling it later also places it behind the
    // car at once.
    cam->SetEnabled(false);
    // Set before GetTarget, which reads it.
    cam->playerCar = car;
    cam->isFollow = cam->isLookAt = true;
    cam->lookAtFinish = false;
    cam->GetTarget();
  }
  if (VirtualCamera* start = startCam.get()) {
    start->gameObject().SetActive(true);
    start->SetEnabled(true);  // a virtual camera is live when its object is on and it is enabled
    SetCameraTargets(start, target, target);
    StartRoutine(BlendToTPSCamera());
  }
}

Routine Trip_CameraController::BlendToTPSCamera() {
  co_await WaitForSeconds(timeDurationBlendSwitchTPS);
  if (VirtualCamera* start = startCam.get()) start->gameObject().SetActive(false);
  if (::Trip_Camera* cam = trip_Camera.get()) cam->SetEnabled(true);
}

void Trip_CameraController::SetDefaulCamera() {
  engine().time().timeScale = 1;
  if (::Trip_Camera* cam = trip_Camera.get()) {
    cam->isHzCam = false;
    cam->isReturnDistanceOriginal = true;
  }
}

void Trip_CameraController::TPSCameraToFlying() {
  // isHzCam holds the side view; the other two are requests that FollowStep clears as it starts
  // each tween.
  if (::Trip_Camera* cam = trip_Camera.get())
    cam->isHzCam = cam->isChangeAngle = cam->isChangeDistance = true;
}

void Trip_CameraController::FlyingToTPSCamera() {
  if (::Trip_Camera* cam = trip_Camera.get()) {
    cam->isHzCam = false;
    cam->isReturnDistanceOriginal = true;
  }
}

void Trip_CameraController::FinishDiftCar() {
  if (::Trip_Camera* cam = trip_Camera.get()) cam->isFollow = cam->isLookAt = false;
}

void Trip_CameraController::FinishLevelCamera() {
  if (!isPlayCameraFinish) return;
  // Cleared before the wait, so repeated calls during the 1.5 s do not start a second shot.
  isPlayCameraFinish = false;
  StartRoutine(FinishCam());
}

Routine Trip_CameraController::FinishCam() {
  co_await WaitForSeconds(1.5f);
  if (::Trip_Camera* cam = trip_Camera.get()) cam->FinishCamera();
}
