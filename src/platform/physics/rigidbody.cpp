/*
 * Fronts a Bullet body that may not exist yet. Velocity goes straight to the body when there is
 * one and otherwise into pending fields, while forces, torques and move targets are only stored in
 * the shared State. Enabling registers the component with the physics system; disabling and
 * destruction unregister it through the system pointer kept in that State. Pose queries fall back
 * to the transform while there is no body.
 */
#include "platform/physics/physics_internal.h"

Rigidbody::Rigidbody() : s_(std::make_unique<State>()) {}

Rigidbody::~Rigidbody() {
  if (s_->sys) s_->sys->Unregister(*this);
}

void Rigidbody::OnEnable() {
  Physics(engine()).impl_->Register(*this);
}

void Rigidbody::OnDisable() {
  if (s_->sys) s_->sys->Unregister(*this);
}

// The State keeps ownership, so the pointer must not be deleted, and it is null while there is no
// body.
btRigidBody* Rigidbody::body() const {
  return s_->body.get();
}

// ---- motion -----------------------------------------------------------------------------------

Vector3 Rigidbody::velocity() const {
  return s_->body ? FromBt(s_->body->getLinearVelocity()) : s_->pendingVelocity;
}

void Rigidbody::SetVelocity(Vector3 v) {
  v = Finite(v);
  s_->userVelocity = true;
  if (!s_->body) {
    s_->pendingVelocity = v;
    return;
  }
  s_->body->setLinearVelocity(ToBt(v));
  // Setting a velocity does not wake a sleeping Bullet body, so a nonzero one has to activate it.
  // A zero velocity leaves a sleeper asleep.
  if (v.sqrMagnitude() > 0) s_->body->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
  return s_->body ? FromBt(s_->body->getAngularVelocity()) : s_->pendingAngularVelocity;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
  w = Finite(w);
  s_->userVelocity = true;
  if (!s_->body) {
    s_->pendingAngularVelocity = w;
    return;
  }
  s_->body->setAngularVelocity(ToBt(w));
  if (w.sqrMagnitude() > 0) s_->body->activate(true);
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
  // A point off the centre of mass also gets the spin's share: with angular velocity (0, 2, 0) and
  // a point 3 units along +x from the centre, the cross product adds (0, 0, -6).
  return velocity() + Vector3::Cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

Vector3 Rigidbody::position() const {
  if (!s_->body) return transform().position();
  const btTransform& f = s_->body->getWorldTransform();
  // Bullet places a body's origin at its centre of mass, so the rotated offset is taken off again
  // to get the object's own origin. Unrotated, with com (0, -0.5, 0) and the body at y = 1, the
  // object is at y = 1.5.
  return FromBt(f.getOrigin()) - FromBt(f.getRotation()) * s_->com;
}

Quaternion Rigidbody::rotation() const {
  if (!s_->body) return transform().rotation();
  return FromBt(s_->body->getWorldTransform().getRotation());
}

Vector3 Rigidbody::worldCenterOfMass() const {
  if (s_->body) return FromBt(s_->body->getWorldTransform().getOrigin());
  return transform().position() + transform().rotation() * s_->com;
}

// ---- forces -----------------------------------------------------------------------------------

void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
  f = Finite(f);
  // Each mode has its own sum, so repeated calls add up and no mass is needed here.
  switch (mode) {
    case ForceMode::Force:
      s_->force += f;
      break;
    case ForceMode::Acceleration:
      s_->acceleration += f;
      break;
    case ForceMode::Impulse:
      s_->linearImpulse += f;
      break;
    case ForceMode::VelocityChange:
      s_->velocityChange += f;
      break;
  }
}

void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
  t = Finite(t);
  switch (mode) {
    case ForceMode::Force:
      s_->torque += t;
      break;
    case ForceMode::Acceleration:
      s_->angularAcceleration += t;
      break;
    case ForceMode::Impulse:
      s_->angularImpulse += t;
      break;
    case ForceMode::VelocityChange:
      s_->angularVelocityChange += t;
      break;
  }
}

void Rigidbody::AddForceAtPosition(Vector3 f, Vector3 worldPoint, ForceMode mode) {
  AddForce(f, mode);
  // The lever arm starts at the centre of mass, so a force through that point adds no torque.
  AddTorque(Vector3::Cross(Finite(worldPoint) - worldCenterOfMass(), Finite(f)), mode);
}

void Rigidbody::MovePosition(Vector3 p) {
  // The flag marks a target as present, since any position, zero included, is valid. A second call
  // replaces the first.
  s_->hasMovePosition = true;
  s_->movePosition = Finite(p);
}

void Rigidbody::MoveRotation(Quaternion q) {
  s_->hasMoveRotation = true;
  s_->moveRotation = q.normalized();
}

// ---- mass distribution ------------------------------------------------------------------------

Vector3 Rigidbody::centerOfMass() const {
  return s_->com;
}

void Rigidbody::SetCenterOfMass(Vector3 local) {
  s_->manualCom = true;
  s_->com = Finite(local);
  s_->dirty = true;
  if (s_->sys) s_->sys->structureDirty = true;
}

void Rigidbody::ResetCenterOfMass() {
  // The old offset stays in com, so centerOfMass() still returns it right after this call.
  s_->manualCom = false;
  s_->dirty = true;
  if (s_->sys) s_->sys->structureDirty = true;
}

// ---- sleep ------------------------------------------------------------------------------------

void Rigidbody::Sleep() {
  btRigidBody* b = s_->body.get();
  if (!b || b->isKinematicObject()) return;
  b->setLinearVelocity({0, 0, 0});
  b->setAngularVelocity({0, 0, 0});
  // Bullet ignores this on a body whose deactivation is disabled; such a body is stopped but stays
  // awake.
  b->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (s_->body) s_->body->activate(true);
}

bool Rigidbody::IsSleeping() const {
  return s_->body && s_->body->getActivationState() == ISLAND_SLEEPING;
}
