#pragma once
// CameraController: the level's rig of virtual cameras around the player's car. It plays the
// intro, then picks each frame between the chase/flying mix, a front view while the car reverses
// and the orbit view while the player drags, moves the view offsets while the boost is held, and
// freezes the chase view when the car drifts over the finish line.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

class FontLeftCamera;
class FontRightCamera;
class FreeLookCamera;
class MixingCamera;
class SequenceVirtualCamera;
class VehicleController;
class VirtualCamera;
struct PointerEventData;

class CameraController : public Component {
 public:
  static inline CameraController* instance = nullptr;  // the level's rig; null when none

  // ---- the rig's cameras (the scene builder sets them) ------------------------------------------
  Ref<MixingCamera> mixingCamera;              // chase/flying mix
  Ref<SequenceVirtualCamera> blendListCamera;  // intro shots played at hand-over
  Ref<::FontLeftCamera> FontLeftCamera;        // front-left view while reversing
  Ref<::FontRightCamera> FontRightCamera;      // front-right view while reversing
  Ref<FreeLookCamera> freeLookCamera;          // orbit view while dragging
  Ref<VirtualCamera> finishCamera;             // view at the finish

  // ---- tuning
  // ------------------------------------------------------------------------------------
  float timeDurationBlendSwitchTPS = 3;  // s the intro runs before the chase view may take over
  float timeDurationNitro = 0.7f;        // s of every offset tween
  float tPSOffsetZNitro = -1;            // chase view's offset z while boosting
  float leftOffsetZNitro = 1.5f;         // front-left view's offset z while boosting
  float rightOffsetZNitro = 1.5f;        // front-right view's offset z while boosting
  bool TPSAutoReverse = true;            // a front view while the car reverses

  // ---- state
  // -------------------------------------------------------------------------------------
  Ref<VehicleController> mCar;
  bool isFreeLook = false;                  // the orbit view is live
  bool isActiveTPSCamera = false;           // the intro is over; the chase view may be enabled
  bool isLeft = false, isRight = false;     // which front view the current reversal chose
  bool isDriftFinish = false;               // the car has crossed the finish line
  bool isNitro = true;                      // chase offset at rest (a boost tween may start)
  int idRandom = 0;                         // front view of this reversal: 0 none, 1 left, 2 right
  bool checkCamera = false;                 // the per-frame selection runs
  bool isNitroL = false, isNitroR = false;  // front offsets at rest
  int direction = 1, lastDirection = 1;     // the car's drive direction now and last frame
  bool isLockTPS = true;                    // the chase view may not be re-enabled yet

  bool CheckCamera() const { return checkCamera; }
  void SetCheckCamera(bool on) { checkCamera = on; }

  // ---- offsets of the three offset extensions
  // ------------------------------------------------------
  Vector3 OffsetPercentMixingCamera() const;
  void SetOffsetPercentMixingCamera(Vector3 v);
  Vector3 OffsetPercentFontFeftCamera() const;
  void SetOffsetPercentFontFeftCamera(Vector3 v);
  Vector3 OffsetPercentFontRightCamera() const;
  void SetOffsetPercentFontRightCamera(Vector3 v);

  // ---- operations
  // ----------------------------------------------------------------------------------
  void Init(VehicleController* car);          // hand the car over; plays the intro
  void SetDefaulCamera();                     // time scale 1, pure chase mix at once
  void TPSCameraToFlying();                   // the mix blends to the flying view
  void FlyingToTPSCamera();                   // ... and back to the chase view
  void FinishDiftCar();                       // the chase view stops following (next frame)
  void FinishLevelCamera();                   // the finish view takes the car; repeats are harmless
  void OnDrag(const PointerEventData& e);     // orbit view under a drag
  void OnEndDrag(const PointerEventData& e);  // back to the chase view 1.5 s later

  // ---- hooks
  // ---------------------------------------------------------------------------------------
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Routine BlendListToTPSCamera();
  Routine UnlockTPS();
  Routine UnFolowCar();
  Routine FreeLookToTPSCamera();
  void BoostOffsets();
  RoutineHandle freeLookReturn_;  // the pending end-of-drag sequence
};
