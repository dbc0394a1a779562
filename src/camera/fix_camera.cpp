/*
 * Reacts to the first of the player's colliders to enter by fixing the vehicle camera and changing
 * the car's body, which playerRigi then keeps for the physics steps.
 */
#include "camera/fix_camera.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"

void FixCamera::OnTriggerEnter(Collider* other) {
  if (!other || !other->gameObject().CompareTag("Player") || !player_.Enter(other)) return;
  spdlog::info("change player");
  VehicleSystem& vehicles = Vehicles(engine());
  vehicles.SetCameraMode(static_cast<int32_t>(CameraMode::Fixed));
  const VehicleController* car = vehicles.playerVehicle();
  Rigidbody* body = car ? car->rigidbody() : nullptr;
  playerRigi = body;
  if (!body) return;
  body->mass = 200;
  body->drag = 5;
  body->angularDrag = 5;
  body->useGravity = false;
}

void FixCamera::FixedUpdate() {
  if (!addForce) return;
  // Acceleration mode leaves mass out, so the 200 set on entry does not weaken the push.
  if (Rigidbody* body = playerRigi.get()) body->AddForce({0, 1000, 0}, ForceMode::Acceleration);
}

void FixCamera::OnTriggerExit(Collider* other) {
  if (other) player_.Exit(other);
}
