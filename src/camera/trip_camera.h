#pragma once
// Trip_Camera: the chase camera that works out its own pose from the player's car each frame.
// It trails the car at a distance and height that depend on speed and boost, faces the car from
// the front while it reverses, leans with its sideways slide, swings to a side view in a flight,
// orbits under a drag, keeps out of walls between itself and the car, and at the finish stops
// and then flies to a close shot. Its object also carries a VirtualCamera that passes this pose
// to the brain, so the intro blends into it.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

class Rigidbody;
class VehicleController;
class VirtualCamera;
struct PointerEventData;

class Trip_Camera : public Component {
 public:
  // ---- targets and flags ----------------------------------------------------------------------
  Ref<VehicleController> playerCar;       // the followed car
  Ref<Rigidbody> playerRigid;             // its body
  float playerSpeed = 0;                  // smoothed speed, km/h
  Vector3 playerVelocity;                 // velocity in the car's frame (x sideways)
  bool isHzCam = false;                   // side (flight) view
  bool isChangeAngle = false;             // start the turn to the side view next frame
  bool isChangeDistance = false;          // start the flight pull-back next frame
  bool isReturnDistanceOriginal = false;  // start the return to the chase distance next frame
  bool isFollow = false;                  // place the camera behind the car
  bool isLookAt = false;                  // turn the camera towards the car
  bool lookAtFinish = false;              // finish shot: look at the car every frame
  bool useOcclusion = true;               // pull the camera in front of obstacles
  int occlusionLayerMask = ~0;            // layers the occlusion cast hits
  Vector3 targetPosition;                 // position worked out this frame
  int direction = 1, lastDirection = 1;   // the car's drive direction (1 forward, -1 reverse)

  // ---- chase tuning ----------------------------------------------------------------------------
  float TPSDistance = 6;           // metres behind the car
  float TPSHeight = 2;             // metres above it at rest
  float TPSRotationDamping = 5;    // 1/s
  float TPSTiltMaximum = 15;       // degrees of roll at most
  float TPSTiltMultiplier = 2;     // roll gain
  float TPSTiltAngle = 0;          // roll worked out this frame
  float TPSYawAngle = 0;           // fixed extra roll (z), degrees
  float TPSPitchAngle = 7;         // extra pitch at rest, degrees
  float TPSOffsetX = 0;            // sideways shift
  float TPSOffsetY = 0.7f;         // upward shift
  bool TPSAutoFocus = true;        // fit distance and height to the car's size at hand-over
  bool TPSAutoReverse = true;      // face the car from the front while reversing
  Vector3 TPSOffset{0, 0, 0.25f};  // look-at point offset, car frame
  Quaternion currentRotation;      // smoothed follow rotation
  Quaternion wantedRotation;       // follow rotation wanted this frame
  Quaternion orbitRotation;        // smoothed orbit rotation

  // ---- orbit
  // -------------------------------------------------------------------------------------
  bool useOrbitInTPSCameraMode = true;  // the orbit step after the follow step
  float orbitX = 0, orbitY = 0;         // degrees (yaw, pitch)
  float angle = 0;                      // yaw of the view about the car's up axis, degrees
  float minOrbitY = -20, maxOrbitY = 80;
  float orbitXSpeed = 50, orbitYSpeed = 50;  // drag gains
  float orbitSmooth = 10;                    // 1/s
  bool orbitReset = false;                   // swing back behind the car after a pause
  float orbitResetTimer = 0;                 // s before the orbit may reset
  float oldOrbitX = 0, oldOrbitY = 0;        // angles of the last orbit step
  bool isNitro = false;                      // boost distance at rest
  bool checkCamera = false;                  // the follow step runs

  bool CheckCamera() const { return checkCamera; }
  void SetCheckCamera(bool on) { checkCamera = on; }

  // ---- operations
  // ----------------------------------------------------------------------------------
  void SetTarget(VehicleController* car);  // follow and look at it; auto-focus
  void GetTarget();                        // body and auto-focus from playerCar
  void OnDrag(const PointerEventData& e);  // orbit angles
  void FinishCamera();                     // parent to the car, fly to the close shot
  void OccludeRay(Vector3 from);           // out of a wall between `from` and the camera

  // ---- hooks
  // ---------------------------------------------------------------------------------------
  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void FollowStep();
  void OrbitStep();
  bool Boosting() const;
  Routine AutoFocus();
  VirtualCamera* vcam_ = nullptr;  // the pass-through camera beside it
  RoutineHandle autoFocus_;        // the running focus pass, if any
};
