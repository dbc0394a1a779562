// VehicleController: inputs to wheel forces, the dashboard, the sound levels, the wheel objects.

#include <algorithm>
#include <cmath>
#include <utility>

#include <spdlog/spdlog.h>

#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/raycast_car.h"
#include "platform/vehicle/vehicle.h"

namespace {

constexpr float kMsToKmh = 3.6f;
constexpr float kStandstillKmh = 2;  // slower than this counts as stopped
constexpr float kResetSpeedKmh = 5;  // the built-in recovery waits until the car is this slow

btVector3 ToBt(Vector3 v) {
  return {v.x, v.y, v.z};
}

float Finite(float v, float fallback) {
  return std::isfinite(v) ? v : fallback;
}

float GearRatio(const VehicleTuning& t, int gear) {
  if (gear < 0) return t.reverseRatio;
  if (t.gearRatios.empty()) return 1;
  return t.gearRatios[static_cast<size_t>(
      std::clamp(gear, 1, static_cast<int>(t.gearRatios.size())) - 1)];
}

}  // namespace

VehicleController::VehicleController(VehicleSpec s) : spec(std::move(s)), topSpeed(spec.topSpeed) {}

VehicleController::~VehicleController() = default;

Rigidbody* VehicleController::rigidbody() const {
  if (Rigidbody* rb = body_.get()) return rb;
  return GetComponent<Rigidbody>();
}

int VehicleController::gearCount() const {
  return std::max(1, static_cast<int>(spec.tuning.gearRatios.size()));
}

int VehicleController::wheelsOnGround() const {
  return car_ ? car_->wheelsOnGround() : 0;
}

float VehicleController::wheelCompression(int wheel) const {
  if (!car_ || wheel < 0 || wheel > 3) return 0;
  return car_->Compression(wheel);
}

// ---- life cycle -------------------------------------------------------------------------------

void VehicleController::Awake() {
  vehicles_ = &Vehicles(engine());  // systems outlive every component
  layout_ = WheelLayout(spec);
  body_ = GetComponent<Rigidbody>();
  // A parked car must still answer the throttle: Bullet's vehicle never wakes its body.
  if (Rigidbody* rb = body_.get()) rb->sleepThreshold = 0;
}

void VehicleController::OnDisable() {
  DropCar();
}

void VehicleController::OnDestroy() {
  DropCar();
}

void VehicleController::DropCar() {
  car_.reset();
  carBody_ = nullptr;
}

Rigidbody* VehicleController::EnsureCar() {
  Rigidbody* rb = body_.get();
  if (!rb) {
    rb = GetComponent<Rigidbody>();
    body_ = rb;
    if (!rb) {
      if (!warnedNoBody_) spdlog::error("Vehicle '{}' has no Rigidbody; it cannot drive", name());
      warnedNoBody_ = true;
      DropCar();
      return nullptr;
    }
  }
  btRigidBody* b = rb->isActiveAndEnabled() ? rb->body() : nullptr;
  if (!b && rb->isActiveAndEnabled()) {
    Physics(engine()).world();  // builds bodies added since the last step
    b = rb->body();
  }
  if (!b) {
    DropCar();
    return nullptr;
  }
  if (car_ && carBody_ == b) {
    if (rb->centerOfMass() != carCom_) {
      carCom_ = rb->centerOfMass();
      for (int i = 0; i < 4; ++i) car_->SetConnection(i, ToBt(layout_[i].hardPoint - carCom_));
    }
    return rb;
  }

  DropCar();
  const VehicleTuning& t = spec.tuning;
  carCom_ = rb->centerOfMass();
  std::array<RaycastCar::Wheel, 4> wheels;
  for (int i = 0; i < 4; ++i)
    wheels[i] = {ToBt(layout_[i].hardPoint - carCom_), layout_[i].radius, layout_[i].front};
  const float mass = std::max(rb->mass, 1.0f);
  RaycastCar::Suspension s{};
  s.restLength = std::max(t.suspensionRestLength, 0.01f);
  s.maxTravel = std::max(t.suspensionTravel, 0.01f);
  s.stiffness = std::max(t.suspensionStiffness, 1.0f);
  s.compression = std::max(t.dampingCompression, 0.0f);
  s.relaxation = std::max(t.dampingRelaxation, 0.0f);
  s.maxForce = mass * 9.81f * 6;  // a hard landing, not the limit of a normal ride
  s.rollInfluence = Mathf::Clamp01(t.rollInfluence);
  car_ = std::make_unique<RaycastCar>(Physics(engine()).world(), *b, wheels, s);
  // The car runs inside Bullet's step; it must never touch a body the physics module dropped.
  Ref<Rigidbody> ref = rb;
  car_->guard = [ref, b] {
    Rigidbody* r = ref.get();
    return r && r->body() == b;
  };
  carBody_ = b;
  return rb;
}

// ---- the fixed step ---------------------------------------------------------------------------

void VehicleController::FixedUpdate() {
  Rigidbody* rb = EnsureCar();
  if (!rb) return;
  const float dt = time().fixedDeltaTime;
  if (topSpeed != finalDriveFor_ || rb->mass != torqueMass_) {
    finalDrive_ = FinalDrive(topSpeed, spec.wheelRadius, spec.tuning);
    torque_ = EngineTorque(topSpeed, std::max(rb->mass, 1.0f), spec.tuning);
    finalDriveFor_ = topSpeed;
    torqueMass_ = rb->mass;
  }
  // Straight from the Bullet body: the controller's per-step work must stay small next to Bullet's.
  const btRigidBody& b = *car_->getRigidBody();
  const btVector3& v = b.getLinearVelocity();
  speed_ = v.length() * kMsToKmh;
  const float forwardKmh = v.dot(b.getWorldTransform().getBasis().getColumn(2)) * kMsToKmh;
  StepGearbox(forwardKmh, dt);
  StepDrive(forwardKmh, std::max(rb->mass, 1.0f), dt);
}

void VehicleController::StepGearbox(float forwardKmh, float dt) {
  const VehicleTuning& t = spec.tuning;
  const int gears = gearCount();
  gear_ = gear_ < 0 ? -1 : std::clamp(gear_, 1, gears);

  // Reverse is the brake held at a standstill; forward again is the throttle held at one.
  const bool stopped = std::fabs(forwardKmh) < kStandstillKmh;
  const bool wantsBack = gear_ > 0 && inputs.brake > 0.1f && inputs.throttle < 0.1f;
  const bool wantsOn = gear_ < 0 && inputs.throttle > 0.1f && inputs.brake < 0.1f;
  if (stopped && (wantsBack || wantsOn)) {
    stoppedTimer_ += dt;
    if (stoppedTimer_ >= t.reverseDelay) {
      gear_ = wantsBack ? -1 : 1;
      stoppedTimer_ = 0;
      shiftTimer_ = 0;
    }
  } else {
    stoppedTimer_ = 0;
  }
  if (gear_ < 0) return;

  if (shiftTimer_ > 0) {
    shiftTimer_ -= dt;
    return;
  }
  const float wheelRpm =
      std::fabs(forwardKmh) / kMsToKmh / std::max(spec.wheelRadius, 0.01f) * 60 / (2 * Mathf::PI);
  const float engineRpm = wheelRpm * GearRatio(t, gear_) * finalDrive_;
  if (engineRpm > t.shiftUpRpm && gear_ < gears) {
    ++gear_;
    shiftTimer_ = t.shiftTime;
  } else if (engineRpm < t.shiftDownRpm && gear_ > 1) {
    --gear_;
  }
}

void VehicleController::StepDrive(float forwardKmh, float mass, float dt) {
  const VehicleTuning& t = spec.tuning;
  CarCommands& c = car_->commands;
  const float radius = std::max(spec.wheelRadius, 0.01f);
  const bool grounded = car_->wheelsOnGround() > 0;

  // Boost: a full-throttle push while the tank lasts.
  const bool wantsBoost = inputs.boost > 0.1f && engineRunning && gear_ > 0;
  boosting_ = wantsBoost && boostLevel_ > 0;
  if (boosting_) {
    boostLevel_ = std::max(0.0f, boostLevel_ - dt / std::max(t.boostDuration, 0.01f));
    boostIdle_ = 0;
  } else {
    // Refilling starts once the button is let go, even when the tank ran dry under it.
    boostIdle_ = wantsBoost ? 0 : boostIdle_ + dt;
    if (boostIdle_ >= t.boostRefillDelay)
      boostLevel_ = std::min(1.0f, boostLevel_ + dt / std::max(t.boostRefillTime, 0.01f));
  }
  const float throttle = boosting_ ? 1.0f : inputs.throttle;

  // In reverse the pedals swap: the brake drives backwards and the throttle brakes.
  const float drivePedal = gear_ > 0 ? throttle : inputs.brake;
  const float brakePedal = gear_ > 0 ? inputs.brake : inputs.throttle;

  const float ratio = GearRatio(t, gear_) * finalDrive_;
  const float wheelRpm = std::fabs(forwardKmh) / kMsToKmh / radius * 60 / (2 * Mathf::PI);
  const float engineRpm = std::max(t.idleRpm, wheelRpm * ratio);  // the clutch slips below idle
  const float limit = gear_ > 0 ? DriveLimit(std::max(speed_, forwardKmh), topSpeed)
                                : DriveLimit(speed_, t.reverseTopSpeed);
  float drive = 0;
  if (engineRunning && shiftTimer_ <= 0 && brakePedal < 0.05f) {
    const float torque = torque_ * TorqueCurve(engineRpm, t);
    drive = torque * ratio / radius * drivePedal * limit * (gear_ > 0 ? 1.0f : -1.0f);
  }

  // Shown rpm: follows the engine, revs freely with the wheels off the ground.
  float rpmTarget = 0;
  if (engineRunning) {
    rpmTarget = std::clamp(engineRpm, t.idleRpm, t.maxRpm);
    if (!grounded)
      rpmTarget = std::max(rpmTarget, t.idleRpm + (t.maxRpm - t.idleRpm) * 0.9f * drivePedal);
  }
  rpm_ = Mathf::MoveTowards(rpm_, rpmTarget, t.maxRpm * 2 * dt);

  // Share the drive between the wheels.
  float front = 0, rear = 0;
  switch (t.drivetrain) {
    case Drivetrain::Front:
      front = 1;
      break;
    case Drivetrain::Rear:
      rear = 1;
      break;
    case Drivetrain::All:
      rear = Mathf::Clamp01(t.rearDriveShare);
      front = 1 - rear;
      break;
  }
  const float brakeTotal = mass * t.brakeDeceleration * brakePedal;
  const float bias = Mathf::Clamp01(t.frontBrakeBias);
  const bool coasting = drivePedal < 0.05f && brakePedal < 0.05f;
  const float coast = coasting ? mass * t.coastDeceleration / 4 : 0;
  for (int i = 0; i < 4; ++i) {
    const bool isFront = i < 2;
    c.engineForce[i] = drive * (isFront ? front : rear) / 2;
    c.brakeForce[i] = brakeTotal * (isFront ? bias : 1 - bias) / 2 + coast;
    c.frictionSlip[i] = isFront ? t.frontGrip : t.rearGrip;
    c.locked[i] = false;
  }
  if (inputs.handbrake) {
    for (int i = 2; i < 4; ++i) {
      // Bullet ignores the brake of a driven wheel, so the rear axle lets go of the engine.
      c.engineForce[i] = 0;
      c.brakeForce[i] = std::max(c.brakeForce[i], mass * t.handbrakeDeceleration / 2);
      c.frictionSlip[i] *= t.handbrakeRearGrip;
      c.locked[i] = true;
    }
  }

  // Steering: less lock the faster the car goes, and the wheels take time to swing.
  const float speedShare = Mathf::Clamp01(speed_ / std::max(topSpeed, 1.0f));
  const float lock = Mathf::Lerp(t.maxSteerAngle, t.highSpeedSteerAngle, speedShare);
  steerAngle_ = Mathf::MoveTowards(steerAngle_, inputs.steer * lock,
                                   std::max(t.steerSpeed, 0.1f) * t.maxSteerAngle * dt);
  c.steering = steerAngle_ * Mathf::Deg2Rad;

  c.antiRoll = t.antiRoll * mass;
  c.drag = t.drag * mass;
  c.downforce = t.downforce * mass;
  c.landingDamping = t.landingDamping;
  c.landingProbe = t.landingProbe;
  c.pushForce = boosting_ ? mass * t.boostAcceleration * limit : 0;
  // A little pitch (throttle noses down, brake up) and roll in the air, nothing on the ground.
  const float air = grounded ? 0 : t.airControl;
  c.airAngularAcceleration =
      btVector3(air * (inputs.throttle - inputs.brake), 0, -air * inputs.steer);

  float grip = 1;
  for (int i = 0; i < 4; ++i) {
    const btWheelInfo& w = car_->wheel(i);
    if (w.m_raycastInfo.m_isInContact) grip = std::min(grip, Finite(w.m_skidInfo, 1));
  }
  skid_ = grounded ? Mathf::Clamp01(1 - grip) : 0;
}

// ---- the frame --------------------------------------------------------------------------------

void VehicleController::Update() {
  if (Rigidbody* rb = body_.get()) speed_ = rb->velocity().magnitude() * kMsToKmh;
  inputs = playerControl ? vehicles_->PlayerInputs() : VehicleInputs{};
  if (inputStep) {
    inputStep(*this, inputs);
    inputs = SanitizeInputs(inputs);
  }
  if (resetStep) {
    resetStep(*this);
  } else {
    DefaultResetStep(time().deltaTime);
  }
  UpdateSounds();
}

void VehicleController::DefaultResetStep(float dt) {
  const VehicleSettings& settings = vehicles_->settings;
  if (!settings.autoReset || speed_ >= kResetSpeedKmh) return;
  Rigidbody* rb = body_.get();
  if (!rb || rb->isKinematic) return;
  if (transform().up().y < 0.3f) {
    resetTimer += dt;  // on its side or its roof
  } else {
    resetTimer = 0;  // it got back on its wheels by itself
  }
  if (resetTimer > settings.resetTime) {
    RightVehicle(1);
    resetTimer = 0;
  }
}

void VehicleController::UpdateSounds() {
  const VehicleSettings& settings = vehicles_->settings;
  const VehicleTuning& t = spec.tuning;
  const float rev = t.maxRpm > 0 ? Mathf::Clamp01(rpm_ / t.maxRpm) : 0;
  const float load = Mathf::Clamp01(std::max(inputs.throttle, boosting_ ? 1.0f : 0.0f));
  enginePitch_ = 0.8f + 1.2f * rev + 0.1f * load;
  engineVolume_ = 0;
  if (settings.audio && engineRunning)
    engineVolume_ = Mathf::Lerp(idleEngineSoundVolume, maxEngineSoundVolume,
                                Mathf::Clamp01(0.6f * load + 0.4f * rev));
  brakeVolume_ = 0;
  if (settings.audio && isGrounded()) {
    const float braking =
        (direction() > 0 ? inputs.brake : inputs.throttle) * Mathf::Clamp01(speed_ / 60);
    const float sliding = skid_ * Mathf::Clamp01(speed_ / 20);
    brakeVolume_ = settings.maxBrakeSoundVolume * Mathf::Clamp01(std::max(braking, sliding));
  }
}

void VehicleController::LateUpdate() {
  PlaceWheels();
}

void VehicleController::PlaceWheels() {
  // Steer about y, then spin about x, built directly: this runs for four wheels every frame.
  const float steerHalf = 0.5f * steerAngle_ * Mathf::Deg2Rad;
  float ss, sc;
  Mathf::SinCos(steerHalf, ss, sc);
  for (int i = 0; i < 4; ++i) {
    GameObject* w = wheelObjects[static_cast<size_t>(i)].get();
    if (!w) continue;
    const WheelPlacement& p = layout_[static_cast<size_t>(i)];
    // Until its rays are cast (a car frozen from its start) a wheel rests where the body was
    // drawn around it.
    float length = p.hardPoint.y - p.position.y;
    float spinHalf = 0;
    if (car_) {
      const btWheelInfo& info = car_->wheel(i);
      if (car_->wheelsCast()) length = info.m_raycastInfo.m_suspensionLength;
      spinHalf = 0.5f * info.m_rotation;
    }
    float rs, rc;
    Mathf::SinCos(spinHalf, rs, rc);
    const float a = p.front ? ss : 0, b = p.front ? sc : 1;
    w->transform().SetLocalPosition(p.hardPoint + Vector3(0, -length, 0));
    w->transform().SetLocalRotation(Quaternion(b * rs, a * rc, -a * rs, b * rc));
  }
}

// ---- operations -------------------------------------------------------------------------------

void VehicleController::Teleport(Vector3 position, Quaternion rotation) {
  transform().SetPositionAndRotation(position, rotation);
  if (Rigidbody* rb = rigidbody()) {
    rb->SetVelocity(Vector3::zero());
    rb->SetAngularVelocity(Vector3::zero());
  }
  if (car_) car_->resetSuspension();
  speed_ = 0;
  gear_ = 1;
  shiftTimer_ = 0;
  stoppedTimer_ = 0;
  steerAngle_ = 0;
}

void VehicleController::RightVehicle(float lift) {
  Vector3 forward = transform().forward();
  forward.y = 0;
  const float yaw = forward.sqrMagnitude() > 1e-6f
                        ? std::atan2(forward.x, forward.z) * Mathf::Rad2Deg
                        : transform().eulerAngles().y;
  Teleport(transform().position() + Vector3(0, Finite(lift, 0), 0), Quaternion::Euler(0, yaw, 0));
}

float VehicleController::RollAngle() const {
  return transform().eulerAngles().z;
}
