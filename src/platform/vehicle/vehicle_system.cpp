// The vehicle package: the player's vehicle, the control kind, the camera mode, shared settings.

#include <algorithm>

#include <spdlog/spdlog.h>

#include "platform/core/game_object.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle.h"

// Looks for the system in the engine before adding one, so callers with the same engine share one
// player vehicle and one set of settings.
VehicleSystem& Vehicles(Engine& engine) {
  if (auto* s = engine.GetSystem<VehicleSystem>()) return *s;
  return engine.AddSystem<VehicleSystem>(engine);
}

// The lookup result is passed on even when it is null, so a null car, or one without the
// component, clears the previous player vehicle.
VehicleController* VehicleSystem::RegisterPlayerVehicle(GameObject* car) {
  VehicleController* v = car ? car->GetComponent<VehicleController>() : nullptr;
  if (car && !v)
    spdlog::warn("'{}' has no VehicleController; it is not the player's vehicle", car->name);
  RegisterPlayerVehicle(v);
  return v;
}

void VehicleSystem::RegisterPlayerVehicle(VehicleController* vehicle) {
  player_ = vehicle;
}

bool VehicleSystem::TransportPlayer(Vector3 position, Quaternion rotation) {
  VehicleController* v = playerVehicle();
  if (!v) return false;
  v->Teleport(position, rotation);
  return true;
}

void VehicleSystem::SetControlKind(int32_t kind) {
  controlKind_ = ControlKindFromInt(kind);
}

VehicleInputs VehicleSystem::PlayerInputs() const {
  if (!keys_) keys_ = &DriveControls(engine_);
  return CombineInputs(FromDriveInput(keys_->input), MapControls(controlKind_, onScreen));
}

void VehicleSystem::SetCameraMode(int32_t mode) {
  // Accepts 0 to 5, the same six modes NextCameraMode cycles through; a new mode means changing
  // both.
  if (mode < 0 || mode > 5) {
    spdlog::warn("Unknown camera mode {}; keeping mode {}", mode, static_cast<int>(cameraMode_));
    return;
  }
  cameraMode_ = static_cast<CameraMode>(mode);
}

void VehicleSystem::NextCameraMode() {
  cameraMode_ = static_cast<CameraMode>((static_cast<int>(cameraMode_) + 1) % 6);
}

// Half the longest side of one world-space box around the enabled renderers, or 0 without any.
// Corners (-1, 0, -2) and (1, 1.5, 2) give halves 1, 0.75 and 2, so the result is 2.
float MaxBoundsExtent(const GameObject& car) {
  bool any = false;
  Vector3 lo, hi;
  for (const MeshRenderer* r : car.GetComponentsInChildren<MeshRenderer>()) {
    if (!r->enabled()) continue;
    Vector3 a, b;
    r->GetWorldBounds(a, b);
    // The first box sets both corners; merging it with a starting value would stretch the result
    // towards that value.
    if (!any) {
      lo = a;
      hi = b;
      any = true;
    } else {
      lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
      hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
    }
  }
  if (!any) return 0;
  const Vector3 half = (hi - lo) * 0.5f;
  return std::max({half.x, half.y, half.z});
}
