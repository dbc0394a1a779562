#pragma once
// Trip_CameraController: hands the player's car to the chase camera ("Trip_Camera"), plays an
// intro camera first, and passes on the calls of the level flow, the car and the flight zones.

#include "camera/trip_camera.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

class Trip_Camera;
class SequenceVirtualCamera;
class VehicleController;
class VirtualCamera;

class Trip_CameraController : public Component {
 public:
  static inline Trip_CameraController* Instance = nullptr;  // null when the level has none

  Ref<VehicleController> mCar;
  Ref<VirtualCamera> startCam;           // intro shots; its object is activated at hand-over
  Ref<VirtualCamera> finishCam;          // given the car as target, switched off at hand-over
  Ref<::Trip_Camera> trip_Camera;        // the chase camera
  float timeDurationBlendSwitchTPS = 3;  // s of the intro
  bool isPlayCameraFinish = false;       // the finish shot may still be started

  ::Trip_Camera* Trip_Camera() const { return trip_Camera.get(); }

  void Init(VehicleController* car);  // 0.55 s after the car is placed
  void SetDefaulCamera();             // time scale 1, chase distance back
  void TPSCameraToFlying();           // side view and pull-back of a flight
  void FlyingToTPSCamera();           // back to the chase view
  void FinishDiftCar();               // the camera stays where it is
  void FinishLevelCamera();           // first call: the finish shot 1.5 s later

  void Awake() override;
  void OnDestroy() override;

 private:
  Routine BlendToTPSCamera();
  Routine FinishCam();
};
