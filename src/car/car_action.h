#pragma once
// CarAction: the game's small component on every car template. It freezes and releases the car
// for the level flow, and it carries the two behaviours the game adds to the vehicle physics
// controller through its hooks: the finish mode (brake into a left turn, then the level's finish
// sequence) and the flip recovery (right an overturned car; the fourth time fails the level as
// STUCK). The hooks are installed on the car's VehicleController when the car wakes.
//
// Finish mode, per frame of the input step (it runs with player control off):
//   0 .. 0.6 s   the car rolls on (brake, steer and boost 0)
//   0.6 .. 1.6 s brake 1, steer -1 (full left lock)
//   1.6 .. 2.4 s the same, and the finish cameras take over
//   > 2.4 s      finish mode ends; the level controller's finish sequence starts

#include "platform/core/component.h"

class VehicleController;
struct VehicleInputs;

// ==== Finish and flip-recovery rules =============================================================

inline constexpr float kFinishRollTime = 0.6f;    // seconds before the finish brake
inline constexpr float kFinishCameraTime = 1.6f;  // seconds before the finish cameras
inline constexpr float kFinishModeTime = 2.4f;    // seconds of finish mode
inline constexpr float kFlipResetDelay = 2;       // seconds overturned before the righting
inline constexpr float kFlipResetLift = 3;        // metres the righted car is lifted
inline constexpr float kFlipMaxSpeed = 5;         // km/h under which the recovery watches
inline constexpr int kFlipResetsBeforeStuck = 4;  // the righting that fails the level

float FinishSpeedFactor(float speedKmh);  // velocity scale at the finish line: x2, x1 or x0.5

class CarAction : public Component {
 public:
  // ---- finish mode (the vehicle's additions) ---------------------------------------------------
  bool animationFinish = false;  // the car is in finish mode
  float timeAnimation = 0;       // seconds spent in finish mode
  int resetCount = 0;            // flip recoveries in this run (a new car starts at 0)

  // ---- operations ------------------------------------------------------------------------------
  void PauseCar(bool active);  // true: kinematic (frozen in place); false: dynamic, at rest
  void FinishLevel();          // enters finish mode, once per car (the finish line)
  bool finishEntered() const { return finishEntered_; }

  // ---- the vehicle's hooks (installed at Awake; public for tests)
  // --------------------------------
  void FinishInputStep(VehicleController& car, VehicleInputs& in);  // finish mode's inputs
  void FlipResetStep(VehicleController& car);                       // the flip recovery

  // ---- hooks -----------------------------------------------------------------------------------
  void Awake() override;  // installs the input and reset steps on the car's controller

 private:
  bool finishEntered_ = false;
};
