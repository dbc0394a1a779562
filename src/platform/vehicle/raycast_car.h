#pragma once
// Inside the vehicle module (and its benchmark) only: Bullet's raycast vehicle with the ground
// rays and the driving assists this game needs. VehicleController fills the commands once per
// fixed step; everything here runs per Bullet sub-step, inside the world's step.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <functional>

// Wheel rays that skip the car's own body and anything without contact response (triggers).
// A hit answers the rigid body hit, or for a static collider (a plain collision object) a fixed
// body: the answer must never be taken for a rigid body it is not. (Bullet 3.24's vehicle only
// checks it for null and rolls every wheel on its own fixed body.)
class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(btCollisionWorld& world, const btCollisionObject* self);
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override;

 private:
  btCollisionWorld& world_;
  const btCollisionObject* self_;
  btRigidBody fixedGround_;  // never in the world; zero mass, at rest
};

// What the controller asks of the car until the next fixed step. Forces are newtons; they are
// turned into Bullet's per-sub-step impulses here.
struct CarCommands {
  std::array<float, 4> engineForce{};   // along each wheel's heading
  std::array<float, 4> brakeForce{};    // the most each wheel's brake may resist with
  std::array<float, 4> frictionSlip{};  // tyre grip, a friction coefficient
  std::array<bool, 4> locked{};         // a locked wheel does not turn (the handbrake)
  float steering = 0;                   // front wheel angle, radians, positive to the right
  float antiRoll = 0;                   // N per metre of compression difference across an axle
  float drag = 0;                       // air drag, N per (m/s)^2
  float downforce = 0;                  // N per (m/s)^2 while any wheel touches the ground
  float landingDamping = 0;             // 1/s on pitch and roll while near the ground in the air
  float landingProbe = 0;               // metres below the body that count as near the ground
  float pushForce = 0;                  // boost: N along the car's forward, at the centre of mass
  btVector3 airAngularAcceleration{0, 0, 0};  // rad/s^2 in car axes, applied while airborne
};

// Bullet's vehicle on one chassis body. Wheels are numbered front left, front right, rear left,
// rear right. It steps before each Bullet sub-step (a pre-tick callback, not an action: actions
// run after the bodies have moved, so a resting car would read an upward speed of g times the
// step). The guard is asked first: when it says no (the chassis body was replaced or is leaving
// the world) the car does nothing and touches nothing.
class RaycastCar : public btRaycastVehicle {
 public:
  struct Wheel {
    btVector3 connection;  // hard point in chassis (centre of mass) space
    float radius;
    bool front;
  };
  struct Suspension {
    float restLength;     // metres, hard point to wheel centre with no load
    float maxTravel;      // metres each way from the rest length
    float stiffness;      // per unit of chassis mass (Bullet's convention)
    float compression;    // damping while compressing, per unit of chassis mass
    float relaxation;     // damping while extending
    float maxForce;       // newtons per wheel
    float rollInfluence;  // 0..1, how much side forces roll the body
  };

  RaycastCar(btDynamicsWorld& world, btRigidBody& chassis, const std::array<Wheel, 4>& wheels,
             const Suspension& suspension);
  ~RaycastCar() override;  // stops being stepped
  RaycastCar(const RaycastCar&) = delete;
  RaycastCar& operator=(const RaycastCar&) = delete;

  void Step(btScalar step);  // one sub-step: wheels, suspension, tyres, assists
  void SetConnection(int wheel, const btVector3& connection);  // the centre of mass moved

  // state after the last sub-step
  int wheelsOnGround() const { return wheelsOnGround_; }
  bool nearGround() const { return nearGround_; }  // wheels down, or the probe hit
  float Compression(int wheel) const;              // metres shorter than the rest length
  bool wheelsCast() const { return wheelsCast_; }  // the wheel rays have been cast at least once
  // A wheel's state, read where the controller reads it every frame (Bullet's own getter is a
  // call into the library).
  const btWheelInfo& wheel(int i) const { return m_wheelInfo[i]; }

  CarCommands commands;
  std::function<bool()> guard;  // empty: always go

 private:
  void ApplyAssists(btRigidBody& body, btScalar step);
  bool Probe(const btTransform& frame) const;

  btDynamicsWorld& world_;
  WheelRaycaster raycaster_;
  int wheelsOnGround_ = 0;
  bool nearGround_ = false;
  bool wheelsCast_ = false;
  btScalar dampedStep_ = 0, dampedRate_ = 0, dampedKeep_ = 1;  // exp(-rate * step), kept
};
