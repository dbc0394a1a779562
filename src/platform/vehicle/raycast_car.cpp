#include "platform/vehicle/raycast_car.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/physics/box_ray.h"

namespace {

// Bullet tests a ray against a box with a convex cast whose error grows with the box: on a
// ground slab a few hundred metres wide it misses or lands centimetres off. Boxes, which most
// tracks are made of, are therefore tested here exactly (slabs in the box's frame); every other
// shape goes to Bullet.
class WheelRayCallback : public btCollisionWorld::ClosestRayResultCallback {
 public:
  WheelRayCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self)
      : ClosestRayResultCallback(from, to), self_(self) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self_ || !o->hasContactResponse()) return false;
    if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
    if (o->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
    TestBox(*o);
    return false;
  }

  // Bullet's hit and the exact box hits, nearest first.
  bool Hit(btVector3& point, btVector3& normal, btScalar& fraction,
           const btCollisionObject*& object) const {
    if (boxObject_ && (!hasHit() || boxFraction_ < m_closestHitFraction)) {
      fraction = boxFraction_;
      normal = boxNormal_;
      object = boxObject_;
    } else if (hasHit()) {
      fraction = m_closestHitFraction;
      normal = m_hitNormalWorld;
      object = m_collisionObject;
    } else {
      return false;
    }
    point = m_rayFromWorld.lerp(m_rayToWorld, fraction);
    normal.safeNormalize();
    return true;
  }

 private:
  void TestBox(const btCollisionObject& o) const {
    btScalar fraction = 1;
    btVector3 normal;
    if (!ExactBoxRayHit(o, m_rayFromWorld, m_rayToWorld, fraction, normal)) return;
    if (fraction >= boxFraction_) return;
    boxFraction_ = fraction;
    boxNormal_ = normal;
    boxObject_ = &o;
  }

  const btCollisionObject* self_;
  mutable btScalar boxFraction_ = 1;
  mutable btVector3 boxNormal_{0, 1, 0};
  mutable const btCollisionObject* boxObject_ = nullptr;
};

btRaycastVehicle::btVehicleTuning TuningOf(const RaycastCar::Suspension& s) {
  btRaycastVehicle::btVehicleTuning t;
  t.m_suspensionStiffness = s.stiffness;
  t.m_suspensionCompression = s.compression;
  t.m_suspensionDamping = s.relaxation;
  t.m_maxSuspensionTravelCm = s.maxTravel * 100;
  t.m_maxSuspensionForce = s.maxForce;
  t.m_frictionSlip = 2;
  return t;
}

constexpr float kTwoPi = 6.2831853f;

// The cars of each world, stepped by the world's pre-tick callback. Main thread only, like the
// physics; an entry lives while its world has cars.
std::unordered_map<btDynamicsWorld*, std::vector<RaycastCar*>>& CarsByWorld() {
  static std::unordered_map<btDynamicsWorld*, std::vector<RaycastCar*>> cars;
  return cars;
}

void StepCars(btDynamicsWorld* world, btScalar step) {
  auto it = CarsByWorld().find(world);
  if (it == CarsByWorld().end()) return;
  for (RaycastCar* car : it->second) car->Step(step);
}

}  // namespace

// ---- rays -------------------------------------------------------------------------------------

WheelRaycaster::WheelRaycaster(btCollisionWorld& world, const btCollisionObject* self)
    : world_(world), self_(self), fixedGround_(0, nullptr, nullptr) {}

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to,
                              btVehicleRaycasterResult& result) {
  WheelRayCallback cb(from, to, self_);
  world_.rayTest(from, to, cb);
  const btCollisionObject* object = nullptr;
  if (!cb.Hit(result.m_hitPointInWorld, result.m_hitNormalInWorld, result.m_distFraction, object))
    return nullptr;
  btRigidBody* body = btRigidBody::upcast(const_cast<btCollisionObject*>(object));
  return body ? body : &fixedGround_;
}

// ---- the car ----------------------------------------------------------------------------------

RaycastCar::RaycastCar(btDynamicsWorld& world, btRigidBody& chassis,
                       const std::array<Wheel, 4>& wheels, const Suspension& suspension)
    : btRaycastVehicle(TuningOf(suspension), &chassis, &raycaster_),
      world_(world),
      raycaster_(world, &chassis) {
  setCoordinateSystem(0, 1, 2);  // x right, y up, z forward, as the engine's transforms
  btVehicleTuning tuning = TuningOf(suspension);
  for (const Wheel& w : wheels) {
    // Axle along -x: Bullet builds the wheel's forward as up x axle, which must be +z.
    btWheelInfo& info = addWheel(w.connection, btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                 suspension.restLength, w.radius, tuning, w.front);
    info.m_rollInfluence = suspension.rollInfluence;
  }
  // Bullet leaves what a wheel ray finds unset until the first step casts it, and the wheels are
  // read before that (a car made between two steps, a frozen car): a new car starts with its
  // springs at rest length, in the air.
  resetSuspension();
  for (int i = 0; i < getNumWheels(); ++i) {
    btWheelInfo& w = m_wheelInfo[i];
    w.m_raycastInfo.m_isInContact = false;
    w.m_raycastInfo.m_groundObject = nullptr;
    w.m_raycastInfo.m_contactPointWS =
        w.m_raycastInfo.m_hardPointWS +
        w.m_raycastInfo.m_wheelDirectionWS * w.m_raycastInfo.m_suspensionLength;
    w.m_wheelsSuspensionForce = 0;
    w.m_skidInfo = 1;
    w.m_clientInfo = nullptr;
  }
  for (int i = 0; i < 4; ++i) commands.frictionSlip[i] = tuning.m_frictionSlip;
  std::vector<RaycastCar*>& cars = CarsByWorld()[&world_];
  if (cars.empty()) world_.setInternalTickCallback(&StepCars, world_.getWorldUserInfo(), true);
  cars.push_back(this);
}

RaycastCar::~RaycastCar() {
  auto it = CarsByWorld().find(&world_);
  if (it == CarsByWorld().end()) return;
  std::erase(it->second, this);
  if (it->second.empty()) {
    world_.setInternalTickCallback(nullptr, world_.getWorldUserInfo(), true);
    CarsByWorld().erase(it);
  }
}

void RaycastCar::SetConnection(int wheel, const btVector3& connection) {
  m_wheelInfo[wheel].m_chassisConnectionPointCS = connection;
}

float RaycastCar::Compression(int wheel) const {
  const btWheelInfo& w = m_wheelInfo[wheel];
  if (!w.m_raycastInfo.m_isInContact) return 0;
  return w.getSuspensionRestLength() - w.m_raycastInfo.m_suspensionLength;
}

void RaycastCar::Step(btScalar step) {
  if (guard && !guard()) return;
  btRigidBody& body = *getRigidBody();
  // A frozen (kinematic) chassis has no mass for Bullet's suspension to divide by.
  if (body.getInvMass() == 0 || step <= 0) return;

  btScalar heldRotation[4];
  for (int i = 0; i < 4; ++i) {
    btWheelInfo& w = m_wheelInfo[i];
    w.m_engineForce = commands.engineForce[i];
    // Bullet's brake is the largest rolling-friction impulse of one sub-step.
    w.m_brake = commands.brakeForce[i] * step;
    w.m_frictionSlip = commands.frictionSlip[i];
    w.m_steering = w.m_bIsFrontWheel ? commands.steering : 0;
    heldRotation[i] = w.m_rotation;
  }
  updateVehicle(step);
  wheelsCast_ = true;

  wheelsOnGround_ = 0;
  for (int i = 0; i < 4; ++i) {
    btWheelInfo& w = m_wheelInfo[i];
    if (w.m_raycastInfo.m_isInContact) ++wheelsOnGround_;
    if (commands.locked[i]) {
      w.m_rotation = heldRotation[i];
      w.m_deltaRotation = 0;
    }
    // Only the angle matters; keep it small so it never loses precision.
    w.m_rotation = std::fmod(w.m_rotation, kTwoPi);
  }
  ApplyAssists(body, step);
}

bool RaycastCar::Probe(const btTransform& frame) const {
  btVector3 from = frame.getOrigin();
  btVector3 to = from - btVector3(0, commands.landingProbe, 0);
  WheelRayCallback cb(from, to, getRigidBody());
  world_.rayTest(from, to, cb);
  btVector3 point, normal;
  btScalar fraction;
  const btCollisionObject* object;
  return cb.Hit(point, normal, fraction, object);
}

void RaycastCar::ApplyAssists(btRigidBody& body, btScalar step) {
  const CarCommands& c = commands;
  const btTransform& frame = body.getCenterOfMassTransform();
  const btMatrix3x3& basis = frame.getBasis();
  const btVector3 up = basis.getColumn(1);
  const btVector3 forward = basis.getColumn(2);
  const btVector3 v = body.getLinearVelocity();
  const btScalar v2 = v.length2();
  const btScalar mass = 1 / body.getInvMass();

  btVector3 impulse(0, 0, 0);
  if (c.drag > 0 && v2 > 1e-6f) {
    // Never more than the speed it opposes, whatever the numbers.
    btScalar fraction = std::min<btScalar>(c.drag * std::sqrt(v2) * step / mass, 1);
    impulse -= v * (fraction * mass);
  }
  if (c.pushForce != 0) impulse += forward * (c.pushForce * step);
  if (wheelsOnGround_ > 0 && c.downforce > 0) impulse -= up * (c.downforce * v2 * step);
  if (!impulse.isZero()) body.applyCentralImpulse(impulse);

  // Anti-roll bars: lift the compressed side of an axle, pull down the extended one. The two
  // forces of an axle only twist the body, so they go in as one torque.
  if (c.antiRoll > 0 && wheelsOnGround_ > 0) {
    const btVector3 centre = frame.getOrigin();
    btVector3 twist(0, 0, 0);
    btVector3 push(0, 0, 0);
    for (int axle = 0; axle < 4; axle += 2) {
      const btWheelInfo& l = m_wheelInfo[axle];
      const btWheelInfo& r = m_wheelInfo[axle + 1];
      const btVector3 f = up * (c.antiRoll * (Compression(axle) - Compression(axle + 1)) * step);
      if (f.isZero()) continue;
      if (l.m_raycastInfo.m_isInContact) {
        twist += (l.m_raycastInfo.m_hardPointWS - centre).cross(f);
        push += f;
      }
      if (r.m_raycastInfo.m_isInContact) {
        twist -= (r.m_raycastInfo.m_hardPointWS - centre).cross(f);
        push -= f;
      }
    }
    if (!push.isZero()) body.applyCentralImpulse(push);
    if (!twist.isZero()) body.applyTorqueImpulse(twist);
  }

  if (wheelsOnGround_ == 0) {
    nearGround_ = c.landingProbe > 0 && Probe(frame);
    if (!c.airAngularAcceleration.isZero()) {
      // An angular acceleration, so a heavy car and a light one answer alike.
      btVector3 torque = basis * (body.getLocalInertia() * c.airAngularAcceleration);
      body.applyTorqueImpulse(torque * step);
    }
  } else {
    nearGround_ = true;
  }
  if (nearGround_ && c.landingDamping > 0) {
    // Pitch and roll die away near the ground; yaw is the driver's and stays.
    btVector3 w = body.getAngularVelocity();
    btVector3 yaw = up * up.dot(w);
    if (step != dampedStep_ || c.landingDamping != dampedRate_) {
      dampedStep_ = step;
      dampedRate_ = c.landingDamping;
      dampedKeep_ = std::exp(-c.landingDamping * step);
    }
    body.setAngularVelocity(yaw + (w - yaw) * dampedKeep_);
  }
}
