/*
 * Turns the camera around its target at either an idle rate or a drag rate. UIDragGarage looks up
 * the CameraFreeLookGarage and passes it pointer events, which set orbitX and isDrag. FixedUpdate
 * adds the chosen rate to the angle, and LateUpdate places the camera from that angle.
 */
#include "garage/camera_free_look_garage.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

void GarageOrbitCamera::LateUpdate() {
  const Vector3 centre = target ? target->transform().position() : Vector3{};
  const float a = xAxisValue * 3.14159265f / 180;
  // At 0 degrees the camera sits at -radius on z from the centre, at 90 degrees at +radius on x.
  transform().SetPosition(centre + Vector3{radius * std::sin(a), height, -radius * std::cos(a)});
  transform().LookAt(centre + Vector3{0, lookHeight, 0});
}

void CameraFreeLookGarage::FixedUpdate() {
  if (!cameraFreeLook) return;
  cameraFreeLook->xAxisValue += (isDrag ? orbitX : orbitXSpeedAuto) * time().fixedDeltaTime;
}

void CameraFreeLookGarage::OnDrag(const PointerEventData& e) {
  if (!cameraFreeLook) return;
  x1 = e.delta.x >= 1 ? 1.0f : -1.0f;
  // A drag reports every frame: a tween already heading for x1 is left to finish.
  if (x != x1 && !(xTween_.IsActive() && tweenTarget_ == x1)) {
    xTween_.Kill();
    tweenTarget_ = x1;
    xTween_ = Tweens(engine())
                  .To([this] { return x; }, [this](float v) { x = v; }, x1, 1.0f)
                  .SetTarget(this);
  }
  // The eased x is sampled here, at each drag event: x = 0.5 with a speed of 50 gives 25 degrees
  // per second.
  orbitX = x * orbitXSpeed;
  isDrag = true;
  // A pending EndDrag would otherwise clear isDrag in the middle of this new drag.
  StopRoutine(endDrag_);
  endDrag_ = {};
}

void CameraFreeLookGarage::OnEndDrag(const PointerEventData&) {
  StopRoutine(endDrag_);
  endDrag_ = StartRoutine(EndDrag());
}

Routine CameraFreeLookGarage::EndDrag() {
  xTween_.Kill();
  tweenTarget_ = 0;
  xTween_ = Tweens(engine())
                .To([this] { return x; }, [this](float v) { x = v; }, 0.0f, 1.0f)
                .SetTarget(this);
  orbitX = x * orbitXSpeed;  // keeps the last drag rate until idle turning takes over
  co_await WaitForSeconds(durationAutoDrag);
  isDrag = false;
}

CameraFreeLookGarage* UIDragGarage::Find() {
  freeLookGarage = engine().FindObjectOfType<CameraFreeLookGarage>();
  if (!freeLookGarage) spdlog::info("freeLookGarage null");
  return freeLookGarage.get();
}

void UIDragGarage::OnDrag(PointerEventData& e) {
  if (CameraFreeLookGarage* cam = Find()) cam->OnDrag(e);
}

void UIDragGarage::OnEndDrag(PointerEventData& e) {
  if (CameraFreeLookGarage* cam = Find()) cam->OnEndDrag(e);
}
