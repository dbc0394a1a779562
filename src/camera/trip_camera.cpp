/*
 * Works out the chase pose from the car in every late step. Update first smooths the speed and
 * brings the velocity into the car's frame. FollowStep then turns, places, aims, tilts and finally
 * pulls the camera out of walls, in that order, because each stage builds on the transform left by
 * the one before. OrbitStep runs after it, so a drag shows in the next follow step. Flight and
 * boost changes arrive as one-shot flags that start tweens on the distance and angle, which later
 * steps read.
 */
#include "camera/trip_camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "platform/vcam/vcam.h"
#include "platform/vehicle/vehicle.h"

namespace {

// The car's origin sits on the road under it; a wall check from there would meet the road
// itself whenever the camera dips, so it starts this far up the car.
constexpr float kOcclusionLift = 0.6f;

}  // namespace

// ---- life cycle
// ---------------------------------------------------------------------------------------

void Trip_Camera::Awake() {
  vcam_ = GetComponent<VirtualCamera>();
}

// The pass-through camera beside it is live exactly while this component works the pose.
// Placed behind the car at once: the picture switches to this camera now, before its first late
// step, and before play starts it would otherwise show wherever the scene put it.
void Trip_Camera::OnEnable() {
  if (vcam_) vcam_->SetEnabled(true);
  if (playerCar) FollowStep();
}

void Trip_Camera::OnDisable() {
  if (vcam_) vcam_->SetEnabled(false);
}

// ---- targets
// ------------------------------------------------------------------------------------------

void Trip_Camera::SetTarget(VehicleController* car) {
  playerCar = car;
  isFollow = isLookAt = true;
  lookAtFinish = false;
  GetTarget();
}

void Trip_Camera::GetTarget() {
  VehicleController* car = playerCar.get();
  if (!car) return;
  // The per-frame retry while the body is missing must not pile up one focus pass a frame.
  if (TPSAutoFocus && !IsRunning(autoFocus_)) autoFocus_ = StartRoutine(AutoFocus());
  playerRigid = car->rigidbody();
}

// Eases distance and height towards multiples of the car's size for 3 s: an extent of 2 aims at
// 5.1 and 1.5. Each frame closes a share dt of the gap, so about 95 percent is covered at the end,
// not all of it.
Routine Trip_Camera::AutoFocus() {
  float timer = 3;
  for (;;) {
    if (timer <= 0) co_return;
    const float dt = time().deltaTime;
    timer -= dt;
    if (VehicleController* car = playerCar.get()) {
      const float extent = MaxBoundsExtent(car->gameObject());
      TPSDistance = Mathf::Lerp(TPSDistance, 2.55f * extent, Mathf::Clamp01(dt));
      TPSHeight = Mathf::Lerp(TPSHeight, 0.75f * extent, Mathf::Clamp01(dt));
    }
    co_await NextFrame{};
  }
}

bool Trip_Camera::Boosting() const {
  const VehicleController* car = playerCar.get();
  return car && car->inputs.boost > 0;
}

// ---- per frame
// ----------------------------------------------------------------------------------------

void Trip_Camera::Update() {
  VehicleController* car = playerCar.get();
  Rigidbody* body = playerRigid.get();
  if (!car || !body) {
    GetTarget();
    return;
  }
  // A frame of 0.02 s closes a tenth of the gap; the clamp prevents overshoot in frames longer
  // than 0.2 s.
  playerSpeed += (car->speed() - playerSpeed) * Mathf::Clamp01(5 * time().deltaTime);
  playerVelocity = car->transform().InverseTransformDirection(body->velocity());
}

void Trip_Camera::LateUpdate() {
  VehicleController* car = playerCar.get();
  if (!car) return;
  // Does not depend on checkCamera, so the finish shot keeps its aim while following is off.
  if (lookAtFinish) transform().LookAt(car->transform().position());
  if (checkCamera) {
    FollowStep();
    if (useOrbitInTPSCameraMode) OrbitStep();
  }
}

void Trip_Camera::FollowStep() {
  VehicleController* car = playerCar.get();
  if (!car) return;
  Transform& cam = transform();
  const Transform& carT = car->transform();
  const float dt = time().deltaTime;
  TweenSystem& tweens = Tweens(engine());
  // Only starts a tween that writes the field over later frames. Each call is guarded by a flag
  // that is cleared at once, or a new tween would start every frame.
  auto tweenFloat = [&](float& field, float end, float seconds) {
    float* p = &field;
    tweens.To([p] { return *p; }, [p](float v) { *p = v; }, end, seconds).SetTarget(this);
  };

  const int carDirection = car->direction();
  if (carDirection != lastDirection) direction = carDirection;
  lastDirection = carDirection;

  if (TPSAutoReverse || isHzCam) {
    if (isHzCam && isChangeAngle) {
      tweenFloat(angle, -90, 0.5f);
      isChangeAngle = false;
    }
    // The angle jumps, also when leaving the side view; the smoothing of currentRotation turns the
    // jump into a swing.
    if (!isHzCam) angle = direction == 1 ? 0.0f : 180.0f;
    wantedRotation = carT.rotation() * Quaternion::AngleAxis(angle, Vector3::up());
  } else {
    wantedRotation = carT.rotation();
  }

  // During the first second of the clock the rotation snaps, so the view does not swing in from
  // its initial value. Later the exponential factor keeps the pace independent of frame rate: with
  // damping 5 it is about 0.08 at 60 frames a second.
  if (time().time > 1)
    currentRotation =
        Quaternion::Lerp(currentRotation, wantedRotation, 1 - std::exp(-TPSRotationDamping * dt));
  else
    currentRotation = wantedRotation;

  const float vx = playerVelocity.x;
  // A sideways speed of 10 gives 2 * 15 * -1 * 0.2 = -6 degrees. Beyond 25 the result exceeds the
  // maximum of 15, and the clamp on the roll below limits it.
  TPSTiltAngle = TPSTiltMultiplier * TPSTiltMaximum * Mathf::Clamp(-vx, -1.0f, 1.0f) *
                 std::min(std::fabs(vx) / 50.0f, 1.0f);

  if (isFollow) {
    if (isHzCam) {
      if (isChangeDistance) {
        tweenFloat(TPSDistance, 20, 0.5f);
        isChangeDistance = false;
      }
    } else {
      if (isReturnDistanceOriginal) {
        tweenFloat(TPSDistance, 5, 1.5f);
        isReturnDistanceOriginal = false;
      }
      const bool boost = Boosting();
      // isNitro flips on each change of the boost input, so a press and a release start one tween
      // each. It starts false, so the first step without boost eases to 5 as well.
      if (boost && isNitro) {
        tweenFloat(TPSDistance, 6, 0.5f);
        isNitro = false;
      }
      if (!boost && !isNitro) {
        tweenFloat(TPSDistance, 5, 0.5f);
        isNitro = true;
      }
    }
    const Quaternion r = currentRotation * orbitRotation;
    targetPosition = carT.position() - (r * Vector3::forward()) * TPSDistance;
    const Rigidbody* body = playerRigid.get();
    const float kmh = body ? body->velocity().magnitude() * 3.6f : 0.0f;
    // The camera sinks by up to a quarter with speed: a height of 2 becomes 1.75 at 50 km/h and
    // 1.5 from 100 km/h.
    const float h = TPSHeight * (1 - 0.25f * std::min(kmh / 100.0f, 1.0f));
    targetPosition += Vector3{0, h, 0};
    // Placed before the aim, since LookAt works from the current position.
    cam.SetPosition(targetPosition);
  }

  if (isLookAt) {
    Vector3 point = carT.position();
    if (TPSOffset.sqrMagnitude() >= 1e-10f) point += carT.rotation() * TPSOffset;
    cam.LookAt(point, Vector3::up());
  }

  // A second block because these shifts run along the camera's own axes, which are known only
  // after the aim. The aim is not repeated, so the car moves off centre in the picture.
  if (isFollow) {
    cam.SetPosition(cam.position() + cam.right() * TPSOffsetX + cam.up() * TPSOffsetY);
    const float pitch = TPSPitchAngle * (1 - 0.25f * Mathf::Clamp01(playerSpeed / 100));
    const float roll = TPSYawAngle + Mathf::Clamp(-TPSTiltAngle, -TPSTiltMaximum, TPSTiltMaximum);
    cam.SetRotation(cam.rotation() * Quaternion::Euler(pitch, 0, roll));
  }

  // Comes last so that the wall check tests the final position.
  if (useOcclusion) OccludeRay(carT.position() + carT.up() * kOcclusionLift);
}

void Trip_Camera::OrbitStep() {
  const float dt = time().deltaTime;
  orbitY = Mathf::Clamp(orbitY, minOrbitY, maxOrbitY);
  if (orbitX < -360) orbitX += 360;
  if (orbitX > 360) orbitX -= 360;
  orbitRotation =
      Quaternion::Lerp(orbitRotation, Quaternion::Euler(orbitY, orbitX, 0), orbitSmooth * dt);
  // Any change of angle restarts the 2 s wait. The reset also needs a speed of 25, so the view
  // around a slow or parked car stays where the player left it.
  if (orbitX != oldOrbitX || orbitY != oldOrbitY) {
    oldOrbitX = orbitX;
    oldOrbitY = orbitY;
    orbitResetTimer = 2;
  }
  if (orbitResetTimer > 0) orbitResetTimer -= dt;
  if (orbitReset && orbitResetTimer <= 0 && playerSpeed >= 25) orbitX = orbitY = 0;
}

namespace {

// The nearest hit between `from` and `to` that is solid and not part of the car; null when clear.
const RaycastHit* NearestBlock(const std::vector<RaycastHit>& hits, const Transform* car) {
  const RaycastHit* nearest = nullptr;
  for (const RaycastHit& h : hits) {
    if (!h.collider || h.collider->isTrigger || !h.gameObject) continue;
    if (car && h.gameObject->transform().IsChildOf(car)) continue;
    if (!nearest || h.distance < nearest->distance) nearest = &h;
  }
  return nearest;
}

std::vector<RaycastHit> CastBetween(Engine& engine, Vector3 from, Vector3 to, int mask,
                                    const Rigidbody* own) {
  const Vector3 delta = to - from;
  const float length = delta.magnitude();
  // Points this close give no usable direction to divide by; the line counts as clear.
  if (length < 1e-4f) return {};
  return Physics(engine).RaycastAll(from, delta / length, length, mask, false, own);
}

}  // namespace

void Trip_Camera::OccludeRay(Vector3 from) {
  const VehicleController* car = playerCar.get();
  const Transform* carT = car ? &car->transform() : nullptr;
  const Rigidbody* own = playerRigid.get();
  // Must stay alive to the end of the method: block points into this vector.
  const std::vector<RaycastHit> hits =
      CastBetween(engine(), from, transform().position(), occlusionLayerMask, own);
  const RaycastHit* block = NearestBlock(hits, carT);
  if (!block) return;
  Vector3 spot = block->point + block->normal * 0.2f;
  // Off a corner where two pieces meet, the push along one surface's normal can land inside the
  // other; then the camera stays on the clear part of the line itself.
  if (NearestBlock(CastBetween(engine(), from, spot, occlusionLayerMask, own), carT)) {
    const Vector3 back = from - block->point;
    // The step back is capped at the distance to the start: with a hit 0.1 away it moves 0.1, not
    // 0.2, and so never passes behind `from`.
    spot = block->point + back.normalized() * std::min(0.2f, back.magnitude());
  }
  transform().SetPosition(spot);
}

// ---- drag and finish
// ----------------------------------------------------------------------------------

void Trip_Camera::OnDrag(const PointerEventData& e) {
  // With a gain of 50, a drag of 100 units turns the view by 5 degrees.
  orbitX += e.delta.x * orbitXSpeed / 1000.0f;
  orbitY -= e.delta.y * orbitYSpeed / 1000.0f;
  orbitResetTimer = 0;
}

// Following should be off by now, as FollowStep would overwrite the tweened position every frame.
void Trip_Camera::FinishCamera() {
  VehicleController* car = playerCar.get();
  if (!car) return;
  // Parenting comes first, so that the local goal of the move lies in the car's frame and travels
  // with it.
  transform().SetParent(&car->transform(), true);
  Tweens(engine()).LocalMoveTo(transform(), {-3, 2, -2}, 1.2f);
  lookAtFinish = true;
}
