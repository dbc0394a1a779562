#pragma once
// What the player asks of the car this frame, whoever the player is: the desktop frontend writes
// it from the keyboard and gamepads, the autopilot writes the same values headless, and the
// vehicle controller only reads it. Writers fill it in BeforeFrame (step 1 of the frame), so
// every fixed step and Update of the frame sees one consistent value.

#include "platform/core/engine.h"
#include "platform/core/event.h"

// ==== Driving ====================================================================================

struct DriveInput {
  float throttle = 0;      // [0, 1] forward pedal
  float brake = 0;         // [0, 1] brake pedal (reverse once stopped, as the controller decides)
  float steer = 0;         // [-1, 1]: -1 full left, 1 full right
  bool boost = false;      // held
  bool handbrake = false;  // held
};

// The engine's input state. Get it with DriveControls(engine).
class DriveInputSystem : public EngineSystem {
 public:
  DriveInput input;  // this frame's; kept until a writer changes it
  Event<> onBack;    // Esc, a gamepad's B or Start: the phone's back button; once per press
};

inline DriveInputSystem& DriveControls(Engine& engine) {  // added on first use
  if (auto* s = engine.GetSystem<DriveInputSystem>()) return *s;
  return engine.AddSystem<DriveInputSystem>();
}
