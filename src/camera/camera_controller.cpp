/*
 * Switches the rig's virtual cameras on and off and leaves the choice among the enabled ones to
 * their priorities. Init gives the car to the cameras and starts the intro; a timed routine then
 * sets the flags that allow the chase view. Update, which runs only while checkCamera is on, swaps
 * the chase mix and a front view by the car's direction. Drags and the finish calls steer that
 * choice through isFreeLook and isDriftFinish. The waits run in routines, so those flags change
 * some frames after the call that started them.
 */
#include "camera/camera_controller.h"

#include "camera/camera_holders.h"
#include "camera/mixing_camera.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "platform/vcam/vcam.h"
#include "platform/vehicle/vehicle.h"

namespace {

bool IsOn(const VirtualCamera* cam) {
  return cam && cam->enabled();
}

void SetOn(VirtualCamera* cam, bool on) {
  if (cam) cam->SetEnabled(on);
}

// Tweens the z of an offset extension to `z` over `seconds`, keeping x and y as they are now.
void TweenOffsetZ(Engine& engine, CameraOffset* offset, float z, float seconds) {
  if (!offset) return;
  // x and y are read once, so a change made to them while the tween runs is overwritten with these
  // values.
  const Vector3 start = offset->m_Offset;
  // The tween can outlive the camera, so its callbacks hold a Ref and test it on each call instead
  // of keeping the raw pointer.
  Ref<CameraOffset> ref = offset;
  Tweens(engine)
      .To([ref] { return ref ? ref->m_Offset : Vector3{}; },
          [ref](Vector3 v) {
            if (ref) ref->m_Offset = v;
          },
          Vector3{start.x, start.y, z}, seconds)
      .SetTarget(offset);
}

}  // namespace

// ---- offsets
// ----------------------------------------------------------------------------------------

Vector3 CameraController::OffsetPercentMixingCamera() const {
  // A missing holder or extension reads as a zero offset, and the setter below then drops its
  // value.
  const MixingCamera* m = mixingCamera.get();
  return m && m->Offset() ? m->Offset()->m_Offset : Vector3{};
}
void CameraController::SetOffsetPercentMixingCamera(Vector3 v) {
  if (MixingCamera* m = mixingCamera.get(); m && m->Offset()) m->Offset()->m_Offset = v;
}
Vector3 CameraController::OffsetPercentFontFeftCamera() const {
  // The member of the same name hides the class in this scope, so the type needs the leading
  // colons.
  const ::FontLeftCamera* c = FontLeftCamera.get();
  return c && c->Offset() ? c->Offset()->m_Offset : Vector3{};
}
void CameraController::SetOffsetPercentFontFeftCamera(Vector3 v) {
  if (::FontLeftCamera* c = FontLeftCamera.get(); c && c->Offset()) c->Offset()->m_Offset = v;
}
Vector3 CameraController::OffsetPercentFontRightCamera() const {
  const ::FontRightCamera* c = FontRightCamera.get();
  return c && c->Offset() ? c->Offset()->m_Offset : Vector3{};
}
void CameraController::SetOffsetPercentFontRightCamera(Vector3 v) {
  if (::FontRightCamera* c = FontRightCamera.get(); c && c->Offset()) c->Offset()->m_Offset = v;
}

// ---- life cycle
// -------------------------------------------------------------------------------------

void CameraController::Awake() {
  instance = this;
}

void CameraController::Start() {
  // Fallback for a rig that was given no car before Start. A car already handed over is kept, so
  // its intro is not started a second time.
  if (!mCar)
    if (VehicleController* car = engine().FindObjectOfType<VehicleController>()) Init(car);
}

void CameraController::OnDestroy() {
  // Another rig may have registered before this one is destroyed, and its entry must survive.
  if (instance == this) instance = nullptr;
}

// ---- hand-over
// ----------------------------------------------------------------------------------------

void CameraController::Init(VehicleController* car) {
  // Stored before the null check, so after a null hand-over Update returns early and the cameras
  // keep their last state.
  mCar = car;
  if (!car) {
    spdlog::warn("Car is null");
    return;
  }
  GameObject* target = &car->gameObject();
  if (MixingCamera* m = mixingCamera.get()) {
    m->Init(target, target);
    if (MixingVirtualCamera* mix = m->MixingCamera1()) {
      // Child 0 is the chase view and child 1 the flying view, in the order BuildRig adds them.
      mix->SetWeight(0, 1);
      mix->SetWeight(1, 0);
      mix->SetEnabled(false);
    }
    isActiveTPSCamera = false;
  }
  if (::FontLeftCamera* c = FontLeftCamera.get()) {
    c->Init(target, target);
    SetOn(c->FontLeftVCam(), false);
  }
  if (::FontRightCamera* c = FontRightCamera.get()) {
    c->Init(target, target);
    SetOn(c->FontRightVCam(), false);
  }
  if (FreeLookCamera* f = freeLookCamera.get()) {
    f->Init(target, target);
    isFreeLook = false;
  }
  SetOn(finishCamera.get(), false);
  if (SequenceVirtualCamera* intro = blendListCamera.get()) {
    intro->SetEnabled(true);
    SetCameraTargets(intro, target, target);
    StartRoutine(BlendListToTPSCamera());
  }
}

// With the default duration the chase view is allowed 3 s after the hand-over and the intro goes
// off at 3.5 s. In between, Update can enable the mix beneath the intro's higher priority, so a
// view is ready when the intro stops.
Routine CameraController::BlendListToTPSCamera() {
  co_await WaitForSeconds(timeDurationBlendSwitchTPS);
  isActiveTPSCamera = true;
  isLockTPS = false;
  co_await WaitForSeconds(0.5f);
  SetOn(blendListCamera.get(), false);
}

// ---- per frame
// ----------------------------------------------------------------------------------------

void CameraController::Update() {
  if (!checkCamera) return;
  VehicleController* car = mCar.get();
  if (!car) return;
  const int carDirection = car->direction();
  // Copied only when the car's value changes, so a direction written from outside holds until the
  // car next changes its own.
  if (carDirection != lastDirection) direction = carDirection;
  lastDirection = carDirection;

  MixingVirtualCamera* mix = mixingCamera ? mixingCamera->MixingCamera1() : nullptr;
  VirtualCamera* left = FontLeftCamera ? FontLeftCamera->FontLeftVCam() : nullptr;
  VirtualCamera* right = FontRightCamera ? FontRightCamera->FontRightVCam() : nullptr;
  if (direction == 1) {
    // Acts only while the mix is off. Clearing idRandom and the side flags ends the reversal, so
    // the next one draws its side afresh.
    if (mix && !mix->enabled() && !isFreeLook && isActiveTPSCamera && !isDriftFinish &&
        !isLockTPS) {
      mix->SetEnabled(true);
      SetOn(left, false);
      SetOn(right, false);
      idRandom = 0;
      isLeft = isRight = false;
    }
  } else if (TPSAutoReverse) {
    // Started on each reversing frame, so the lock set below is lifted about 0.7 s into the
    // reversal at the latest. Until then the chase view stays off even if the car already drives
    // forward again.
    StartRoutine(UnlockTPS());
    // Drawn once per reversal, because the value stays non-zero until the chase view returns; a
    // new draw each frame could switch sides midway.
    if (idRandom == 0) idRandom = engine().random().Range(1, 3);
    if (left && !left->enabled() && idRandom == 1 && !isLeft) {
      left->SetEnabled(true);
      SetOn(right, false);
      SetOn(mix, false);
      isLeft = true;
      isLockTPS = true;
    } else if (right && !right->enabled() && idRandom == 2 && !isRight) {
      right->SetEnabled(true);
      SetOn(left, false);
      SetOn(mix, false);
      isRight = true;
      isLockTPS = true;
    }
  }
  BoostOffsets();
}

Routine CameraController::UnlockTPS() {
  co_await WaitForSeconds(0.7f);
  isLockTPS = false;
}

// Each flag is true while its offset is at rest and lets a tween start only when the state flips.
// With boost held, the chase offset gets one tween to -1 and isNitro goes false, so later frames
// do nothing; on release, or when the view goes off, one tween leads back to 0.
void CameraController::BoostOffsets() {
  const VehicleController* car = mCar.get();
  const bool boosting = car && car->inputs.boost > 0;
  Engine& e = engine();
  MixingVirtualCamera* mix = mixingCamera ? mixingCamera->MixingCamera1() : nullptr;
  CameraOffset* mixOffset = mixingCamera ? mixingCamera->Offset() : nullptr;
  if (IsOn(mix) && boosting) {
    if (isNitro) {
      TweenOffsetZ(e, mixOffset, tPSOffsetZNitro, timeDurationNitro);
      isNitro = false;
    }
  } else if (!isNitro) {
    TweenOffsetZ(e, mixOffset, 0, timeDurationNitro);
    isNitro = true;
  }

  ::FontLeftCamera* l = FontLeftCamera.get();
  if (l && IsOn(l->FontLeftVCam()) && boosting) {
    if (isNitroL) {
      TweenOffsetZ(e, l->Offset(), leftOffsetZNitro, timeDurationNitro);
      isNitroL = false;
    }
  } else if (!isNitroL) {
    // 0.5 is the rest offset the scene builder gives the front views. The flag starts false, so
    // the first pass sends the offset there even without a boost before it.
    TweenOffsetZ(e, l ? l->Offset() : nullptr, 0.5f, timeDurationNitro);
    isNitroL = true;
  }

  ::FontRightCamera* r = FontRightCamera.get();
  if (r && IsOn(r->FontRightVCam()) && boosting) {
    if (isNitroR) {
      TweenOffsetZ(e, r->Offset(), rightOffsetZNitro, timeDurationNitro);
      isNitroR = false;
    }
  } else if (!isNitroR) {
    TweenOffsetZ(e, r ? r->Offset() : nullptr, 0.5f, timeDurationNitro);
    isNitroR = true;
  }
}

// ---- calls of the level flow, the car and the zones
// -----------------------------------------------

void CameraController::SetDefaulCamera() {
  engine().time().timeScale = 1;
  if (MixingCamera* m = mixingCamera.get()) {
    Tweens(engine()).KillTarget(m);  // a flight's mix tween must not undo this
    m->SetFollowPercent(1);
  }
}

void CameraController::TPSCameraToFlying() {
  if (MixingCamera* m = mixingCamera.get()) m->ToCarFlyingCamera();
}

void CameraController::FlyingToTPSCamera() {
  if (MixingCamera* m = mixingCamera.get()) m->ToTPSCamera();
}

void CameraController::FinishDiftCar() {
  // Keeps Update from enabling the chase mix again. mCar stays set, so the finish view can still
  // aim at the car after the mix has let go of it.
  isDriftFinish = true;
  StartRoutine(UnFolowCar());
}

Routine CameraController::UnFolowCar() {
  co_await NextFrame{};
  if (MixingCamera* m = mixingCamera.get()) m->Init(nullptr, nullptr);
}

void CameraController::FinishLevelCamera() {
  VirtualCamera* cam = finishCamera.get();
  if (!cam) return;
  cam->SetEnabled(true);
  VehicleController* car = mCar.get();
  GameObject* target = car ? &car->gameObject() : nullptr;
  SetCameraTargets(cam, target, target);
}

// ---- free look
// ----------------------------------------------------------------------------------------

void CameraController::OnDrag(const PointerEventData& e) {
  FreeLookCamera* holder = freeLookCamera.get();
  FreeLookVirtualCamera* orbit = holder ? holder->FreeLook() : nullptr;
  if (orbit) {
    if (!orbit->enabled()) {
      orbit->SetEnabled(true);
      VehicleController* car = mCar.get();
      GameObject* target = car ? &car->gameObject() : nullptr;
      SetCameraTargets(orbit, target, target);
      if (MixingCamera* m = mixingCamera.get()) SetOn(m->MixingCamera1(), false);
      // Lifts the orbit view over a front view (10) but leaves the intro (12) and the finish view
      // (13) on top.
      orbit->priority = 11;
      isFreeLook = true;
    }
    // With the default gain of 50, a delta of 20 moves xAxis by 20 * 50 / 1000 = 1. The same delta
    // in y crosses the whole 0 to 1 range of yAxis, where the clamp stops it; xAxis is not bounded
    // here.
    orbit->xAxis += e.delta.x * holder->orbitXSpeed / 1000.0f;
    orbit->yAxis -= e.delta.y * holder->orbitYSpeed / 1000.0f;
    orbit->yAxis = Mathf::Clamp01(orbit->yAxis);
  }
  // A drag that resumes during the return cancels it; otherwise the orbit view would go off under
  // the player's finger.
  if (freeLookReturn_) {
    StopRoutine(freeLookReturn_);
    freeLookReturn_ = {};
  }
}

void CameraController::OnEndDrag(const PointerEventData&) {
  if (freeLookReturn_) StopRoutine(freeLookReturn_);
  freeLookReturn_ = StartRoutine(FreeLookToTPSCamera());
}

// isFreeLook stays true until the orbit view goes off, which keeps Update from enabling the mix
// meanwhile. The mix comes on here at 1.5 s, beneath the orbit view's priority, and the orbit view
// goes off at 2 s. While a front view is chosen the mix stays off.
Routine CameraController::FreeLookToTPSCamera() {
  co_await WaitForSeconds(1.5f);
  if (!isLeft && !isRight)
    if (MixingCamera* m = mixingCamera.get()) SetOn(m->MixingCamera1(), true);
  co_await WaitForSeconds(0.5f);
  FreeLookVirtualCamera* orbit = freeLookCamera ? freeLookCamera->FreeLook() : nullptr;
  if (orbit && orbit->enabled()) {
    orbit->priority = 9;
    orbit->SetEnabled(false);
    isFreeLook = false;
  }
  freeLookReturn_ = {};
}
