#pragma once
// The vehicle physics controller: an arcade-stunt car on Bullet's raycast vehicle, its mobile
// controls, dashboard readings, sound levels and cameras, and the hooks the game adds to it.
//
//   Template car = MakeCarTemplate(spec);                   // root tagged "Player"
//   GameObject* obj = engine.Instantiate(car, start, rotation);
//   VehicleController* v = Vehicles(engine).RegisterPlayerVehicle(obj);
//   v->topSpeed = 180;                                       // km/h
//   v->inputStep = [](VehicleController& car, VehicleInputs& in) { ... };  // even without control
//
// The frame: Update runs the input step (player input when playerControl is on, then the input
// hook), the reset step (the hook, or the built-in flip recovery) and the sound levels;
// FixedUpdate turns the inputs into wheel forces (gearbox, engine, brakes, steering, boost);
// the raycast vehicle and the assists (anti-roll, drag, downforce, landing damping, air control)
// run inside each physics sub-step; LateUpdate turns and spins the wheel objects.
//
// Axes as the engine's transforms: +x right, +y up, +z forward. Steer +1 turns right.
//
// Sources: vehicle_controller.cpp, drivetrain.cpp, controls.cpp, vehicle_camera.cpp,
// vehicle_system.cpp, vehicle_template.cpp; Bullet glue in raycast_car.{h,cpp}.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/app/drive_input.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/template.h"

class btRigidBody;
class GameObject;
class Rigidbody;
class RaycastCar;
class VehicleSystem;

// ==== Values =====================================================================================

// The on-screen control kind, stored as an int32 in the save record.
enum class ControlKind : int32_t { TouchButtons = 0, Tilt = 1, SteeringWheel = 2, Joystick = 3 };

// Camera modes of the vehicle package's own cameras.
enum class CameraMode : int32_t {
  Chase = 0,
  FirstPerson = 1,
  Wheel = 2,
  Fixed = 3,
  Cinematic = 4,
  Top = 5
};

enum class Drivetrain : uint8_t { Front, Rear, All };  // which wheels the engine drives

// What the car is asked to do this frame, whoever asks.
struct VehicleInputs {
  float throttle = 0;      // [0, 1]; in reverse it brakes
  float brake = 0;         // [0, 1]; held at a standstill it engages reverse, then drives back
  float steer = 0;         // [-1, 1]: -1 full left, 1 full right
  float boost = 0;         // [0, 1]; above 0.1 fires the boost while the tank lasts
  bool handbrake = false;  // locks the rear wheels (drift)
};

// The on-screen driving controls as the frontend sees them this frame.
struct OnScreenControls {
  bool gas = false;  // buttons, held
  bool brake = false;
  bool left = false;
  bool right = false;
  bool boost = false;
  bool handbrake = false;
  float tiltAngle = 0;   // degrees the device is rolled, negative to the left
  float wheelAngle = 0;  // degrees the on-screen steering wheel is turned, negative to the left
  Vector2 joystick;      // [-1, 1] each: x right, y up (up drives, down brakes)
};

// How a car drives. Forces and accelerations scale with the mass, so one tuning suits any car.
struct VehicleTuning {
  // engine and gearbox
  float maxTorque = 210;  // N·m at the top of the torque curve, per 1200 kg (see EngineTorque)
  float idleRpm = 900;
  float maxRpm = 7000;  // rev limiter; the top gear reaches topSpeed at 92% of it
  std::vector<float> gearRatios{3.2f, 2.15f, 1.55f, 1.2f, 0.95f};  // 4 to 6 forward gears
  float reverseRatio = 3.0f;
  float shiftUpRpm = 6200;
  float shiftDownRpm = 2800;   // below shiftUpRpm times the smallest ratio step, or it hunts
  float shiftTime = 0.15f;     // seconds without drive while a gear changes
  float reverseTopSpeed = 40;  // km/h
  float reverseDelay = 0.25f;  // seconds stopped with the brake held before reverse engages
  Drivetrain drivetrain = Drivetrain::All;
  float rearDriveShare = 0.6f;  // all-wheel drive: part of the force on the rear axle
  // brakes
  float brakeDeceleration = 11;      // m/s^2 with the pedal down
  float frontBrakeBias = 0.6f;       // part of the braking on the front axle
  float handbrakeDeceleration = 16;  // m/s^2 worth of rear braking: enough to lock them
  float handbrakeRearGrip = 0.55f;   // rear grip factor while the handbrake is held
  float coastDeceleration = 0.6f;    // m/s^2 of rolling resistance and engine braking
  // steering
  float maxSteerAngle = 35;       // degrees at a standstill
  float highSpeedSteerAngle = 9;  // degrees at topSpeed
  float steerSpeed = 4;           // full-lock swings per second of the wheels
  // suspension and tyres
  float suspensionRestLength = 0.25f;  // metres, hard point to wheel centre with no load
  float suspensionTravel = 0.2f;       // metres each way
  float suspensionStiffness = 35;      // per kg of car (Bullet's units): sag = g / (4 * this)
  float dampingCompression = 3.0f;
  float dampingRelaxation = 4.0f;
  float frontGrip = 2.2f;  // tyre friction coefficients
  float rearGrip = 2.1f;
  float rollInfluence = 0.15f;  // 0..1, how much cornering forces roll the body
  float antiRoll = 30;          // N/m per kg between the wheels of an axle
  // air and stability
  float drag = 0.00028f;      // N per (m/s)^2 per kg
  float downforce = 0.0009f;  // N per (m/s)^2 per kg, on the ground
  float landingDamping = 4;   // 1/s on pitch and roll near the ground
  float landingProbe = 2.5f;  // metres below the body that count as near the ground
  float airControl = 1.6f;    // rad/s^2 of pitch (throttle, brake) and roll (steer)
  // boost
  float boostAcceleration = 5;  // m/s^2 on top of the engine
  float boostDuration = 4;      // seconds a full tank lasts
  float boostRefillTime = 8;    // seconds from empty to full
  float boostRefillDelay = 1;   // seconds after a boost before refilling starts
};

// A car's build: dimensions, looks, top speed and tuning. Positions are in the car's own space,
// origin on the ground under the middle of the wheelbase.
struct VehicleSpec {
  float length = 4.2f;     // metres, bumper to bumper
  float width = 1.8f;      // metres
  float height = 1.3f;     // metres, ground to roof
  float wheelBase = 2.6f;  // metres, front axle to rear axle
  float track = 1.55f;     // metres, left wheel centre to right wheel centre
  float wheelRadius = 0.33f;
  float wheelWidth = 0.25f;  // tyre width, metres
  float mass = 1200;         // kilograms
  Color bodyColor = Color::white();
  Color trimColor = Color::black();  // bumpers and cabin
  Color wheelColor{0.12f, 0.12f, 0.12f, 1};
  float topSpeed = 160;  // km/h; the game sets the catalog's value on the controller
  VehicleTuning tuning;
};

// One wheel of a car's layout. Wheels are numbered front left, front right, rear left, rear right.
struct WheelPlacement {
  Vector3 position;   // wheel centre resting under the car's weight, car space
  Vector3 hardPoint;  // top of its suspension, car space
  float radius = 0;
  bool front = false;
  bool left = false;
};

// Settings shared by every vehicle.
struct VehicleSettings {
  float maxBrakeSoundVolume = 1;  // brakeVolume at a full skid
  bool autoReset = true;          // the flip recovery may right an overturned car
  bool audio = true;              // the vehicle sounds play at all
  float resetTime = 3;            // seconds overturned before the built-in recovery rights it
};

// ==== Controls ===================================================================================

ControlKind ControlKindFromInt(int32_t value);  // unknown values: TouchButtons (logged)
VehicleInputs MapControls(ControlKind kind, const OnScreenControls& c);  // screen -> inputs
VehicleInputs FromDriveInput(const DriveInput& d);  // keyboard, gamepad; values as they come
VehicleInputs CombineInputs(const VehicleInputs& a, const VehicleInputs& b);  // strongest of each
VehicleInputs SanitizeInputs(VehicleInputs in);  // clamped to range; NaN becomes 0

// ==== Drivetrain =================================================================================

// Gearing comes from the top speed: the top gear reaches it at 92% of maxRpm.
float TorqueCurve(float rpm, const VehicleTuning& t);  // 0..1 of the peak; 0 past the limiter
float FinalDrive(float topSpeedKmh, float wheelRadius, const VehicleTuning& t);  // axle ratio
float EngineTorque(float topSpeedKmh, float mass, const VehicleTuning& t);  // peak N·m (see below)
float DriveLimit(float speedKmh, float limitKmh);  // 1 below the limit, easing to 0 at it
// EngineTorque: maxTorque scaled to the mass, or more when that could not beat the air drag at
// topSpeed (the game may ask any top speed of any car).

// ==== Car layout and templates ===================================================================

std::array<WheelPlacement, 4> WheelLayout(const VehicleSpec& spec);
Vector3 DefaultCenterOfMass(const VehicleSpec& spec);  // low, between the axles
// The car's object tree: root tagged "Player" (Rigidbody, BoxColliders, VehicleController),
// children "Body" and "Cabin" (box MeshRenderers in the car's colours; paint goes on "Body"),
// "Bumper_F", "Bumper_R", and wheel pivots "Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR", each
// with a cylinder child "Tyre". The controller turns and spins the pivots.
Template MakeCarTemplate(const VehicleSpec& spec);
float MaxBoundsExtent(const GameObject& car);  // largest half-extent of its renderers' bounds

// ==== The controller =============================================================================

class VehicleController : public Component {
 public:
  using InputStep = std::function<void(VehicleController&, VehicleInputs&)>;
  using ResetStep = std::function<void(VehicleController&)>;

  explicit VehicleController(VehicleSpec spec = {});
  ~VehicleController() override;

  // ---- settings ------------------------------------------------------------------------------
  VehicleSpec spec;           // layout read when the car is built; tuning read every step
  float topSpeed = 160;       // km/h; the car never passes it under its own power
  bool engineRunning = true;  // off: no drive, no engine sound, rpm falls to 0
  bool playerControl = true;  // off: player input is not read (the inputs rest at 0)
  float idleEngineSoundVolume = 0.4f;
  float maxEngineSoundVolume = 1;
  std::array<Ref<GameObject>, 4> wheelObjects;  // pivots turned and spun, front left first

  // ---- inputs and the game's hooks -------------------------------------------------------------
  VehicleInputs inputs;  // this frame's, after the input step
  InputStep inputStep;   // each frame after player input is read, even with playerControl off;
                         // may change the inputs
  ResetStep resetStep;   // each frame; set, it replaces the built-in flip recovery
  float resetTimer = 0;  // seconds counted by the reset step

  // ---- dashboard -------------------------------------------------------------------------------
  float speed() const { return speed_; }                // km/h, always >= 0
  int direction() const { return gear_ < 0 ? -1 : 1; }  // -1 while in reverse
  float rpm() const { return rpm_; }
  int gear() const { return gear_; }  // -1 reverse, 1.. forward
  int gearCount() const;
  float boostLevel() const { return boostLevel_; }  // tank, 0..1
  bool boosting() const { return boosting_; }
  float steerAngle() const { return steerAngle_; }  // degrees of the front wheels, + right
  int wheelsOnGround() const;
  bool isGrounded() const { return wheelsOnGround() > 0; }
  float wheelCompression(int wheel) const;  // metres the suspension is pressed in; 0 in the air
  float skid() const { return skid_; }      // 0 gripping .. 1 sliding hard

  // ---- sound levels, each frame (for the audio code to play) ---------------------------------
  float engineVolume() const { return engineVolume_; }
  float enginePitch() const { return enginePitch_; }
  float brakeVolume() const { return brakeVolume_; }

  // ---- operations ------------------------------------------------------------------------------
  Rigidbody* rigidbody() const;                          // the body on this object, or null
  void Teleport(Vector3 position, Quaternion rotation);  // at rest, suspension settled, gear 1
  void RightVehicle(float lift);  // upright keeping the heading, lifted, at rest
  float RollAngle() const;        // degrees about the forward axis, 0..360

  // ---- hooks -----------------------------------------------------------------------------------
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void Update() override;
  void LateUpdate() override;

 private:
  Rigidbody* EnsureCar();  // the body, with the raycast car built on it; null when it cannot drive
  void DropCar();
  void StepGearbox(float forwardKmh, float dt);
  void StepDrive(float forwardKmh, float mass, float dt);
  void DefaultResetStep(float dt);
  void UpdateSounds();
  void PlaceWheels();

  VehicleSystem* vehicles_ = nullptr;  // the engine's, set at Awake
  Ref<Rigidbody> body_;
  std::unique_ptr<RaycastCar> car_;
  const btRigidBody* carBody_ = nullptr;  // the Bullet body the car was built on
  Vector3 carCom_;                        // centre of mass the hard points were placed for
  std::array<WheelPlacement, 4> layout_{};
  float finalDrive_ = 0;
  float torque_ = 0;          // N·m at the top of the curve
  float finalDriveFor_ = -1;  // topSpeed and body mass finalDrive_ and torque_ were worked out for
  float torqueMass_ = 0;
  // state
  float speed_ = 0;
  float rpm_ = 0;
  int gear_ = 1;
  float shiftTimer_ = 0;
  float stoppedTimer_ = 0;  // seconds at a standstill with the reversing pedal held
  float boostLevel_ = 1;
  float boostIdle_ = 0;  // seconds since the boost was last used or held
  bool boosting_ = false;
  float steerAngle_ = 0;
  float skid_ = 0;
  float engineVolume_ = 0, enginePitch_ = 1, brakeVolume_ = 0;
  bool warnedNoBody_ = false;
};

// ==== Cameras ====================================================================================

// Places its object each LateUpdate for the package's camera mode, around its target (the
// player vehicle when none is set). Fixed mode stays where the camera was when it was chosen.
class VehicleCamera : public Component {
 public:
  Ref<VehicleController> target;  // null: the player vehicle
  float distance = 6.5f;          // chase: metres behind
  float height = 2.4f;            // chase: metres above the car's origin
  float lookHeight = 1.0f;        // metres above the car's origin that the camera aims at
  float followSharpness = 8;      // 1/s; higher follows more tightly
  float orbitSpeed = 15;          // cinematic: degrees per second around the car
  float topHeight = 22;           // top: metres above the car

  void LateUpdate() override;

 private:
  void Place(VehicleController& car, CameraMode mode, bool snap);
  CameraMode lastMode_ = CameraMode::Chase;
  bool placed_ = false;
  Ref<VehicleController> lastTarget_;
  float orbitAngle_ = 0;
};

// ==== The package ================================================================================

class VehicleSystem : public EngineSystem {
 public:
  explicit VehicleSystem(Engine& engine) : engine_(engine) {}

  VehicleSettings settings;
  OnScreenControls onScreen;  // filled by the frontend each frame

  VehicleController* playerVehicle() const { return player_.get(); }  // null: none, or gone
  VehicleController* RegisterPlayerVehicle(GameObject* car);  // its controller; null if it has none
  void RegisterPlayerVehicle(VehicleController* vehicle);
  void DeregisterPlayerVehicle() { player_.reset(); }
  bool TransportPlayer(Vector3 position, Quaternion rotation);  // teleports; false without one

  void SetControlKind(int32_t kind);  // unknown values: TouchButtons
  ControlKind controlKind() const { return controlKind_; }
  VehicleInputs PlayerInputs() const;  // keyboard and gamepad with the on-screen controls

  void SetCameraMode(int32_t mode);  // 0..5; unknown values are ignored (logged)
  void NextCameraMode();             // cycles through the six
  CameraMode cameraMode() const { return cameraMode_; }

 private:
  Engine& engine_;
  // Found on first use; systems live as long as the engine.
  mutable DriveInputSystem* keys_ = nullptr;
  Ref<VehicleController> player_;
  ControlKind controlKind_ = ControlKind::TouchButtons;
  CameraMode cameraMode_ = CameraMode::Chase;
};

VehicleSystem& Vehicles(Engine& engine);  // the engine's vehicle package, added on first use
