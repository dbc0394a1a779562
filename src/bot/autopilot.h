#pragma once
// The autopilot: drives the player vehicle along a track's driving line through the inputs a
// player uses (DriveControls(engine).input, the keyboard's seam), so everything the game does
// with player input (the timer from the first throttle, finish mode switching player control off)
// sees it as a player. Headless tests, demos, `stuntline drive` and the drive benchmark use it.
//
//   Autopilot& pilot = Autopilots(engine);      // an engine system, added on first use
//   pilot.Drive(track.drivingLine, &trackRoot->transform());
//   engine.RunSeconds(60);                      // it writes the inputs at the start of each frame
//
// How it drives: pure pursuit on the line, aiming at a point ahead that moves further away with
// speed; throttle and brake hold the line's target speeds, looking ahead far enough to brake in
// time for a slower stretch; boost on straights well below the target (after a slow landing or a
// respawn); in the air it holds the nose along the flight with the throttle and brake (the car's
// air control) and keeps the wheels straight.
// The seed shifts the car a little to one side of the line and back, the same way every run.
// It decides every other frame and holds its inputs in between; its place on the line (progress,
// offset) is kept up every frame.

#include <cstdint>
#include <vector>

#include "level/track_format.h"
#include "platform/app/drive_input.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

class Transform;
class VehicleController;

// ==== Settings ===================================================================================

struct AutopilotSettings {
  uint32_t seed = 1;             // chooses the small sideways wander; same seed, same run
  float wander = 0.6f;           // metres at most to one side of the line (0: on it exactly)
  float lookAhead = 5;           // metres ahead of the car it aims at, at a standstill
  float lookAheadPerKmh = 0.1f;  // ... and this many more per km/h
  float speedScale = 1;          // the line's target speeds times this
  float plannedBrake = 5;        // m/s^2 it expects to brake with ahead of a slower stretch
  bool useBoost = true;          // boost on straights well below the target speed
  float leaveRoadAt = -1;        // metres along the line where it steers off the road; < 0: never
  float leaveSteer = 1;          // steer held from there on (+1 right)
};

// ==== The autopilot ==============================================================================

class Autopilot : public EngineSystem {
 public:
  explicit Autopilot(Engine& engine) : engine_(engine) {}

  AutopilotSettings settings;

  // ---- the route --------------------------------------------------------------------------------
  // Takes the line (in the track root's space; null: world space) and starts driving it from the
  // place nearest the car. Progress starts again from that place.
  void Drive(const std::vector<DrivingPoint>& line, const Transform* trackRoot = nullptr);
  void Stop();  // lets go: inputs back to rest, written once
  bool driving() const { return driving_; }

  // ---- what it sees -----------------------------------------------------------------------------
  float progress() const { return progress_; }   // metres along the line of the car's place
  float lineLength() const;                      // metres
  float offset() const { return offset_; }       // metres from the car to the line
  float targetSpeed() const { return target_; }  // km/h it is holding now
  const DriveInput& lastInput() const { return last_; }

  // ---- one decision (also for tests) ------------------------------------------------------------
  DriveInput Decide(const VehicleController& car);  // updates progress; writes nothing

  // ---- the frame --------------------------------------------------------------------------------
  void BeforeFrame(Engine& engine) override;  // the player vehicle's inputs for this frame

 private:
  // On the line, world space. `hint` is where the search for its piece starts and is left at the
  // piece found: points asked for close together cost a step or two instead of a search.
  Vector3 PointAt(float distance, size_t& hint) const;
  // km/h it may drive now to make every slower stretch ahead by braking; `hint` as for PointAt.
  float SpeedAhead(float from, float carKmh, size_t& hint) const;
  void Locate(Vector3 carPosition);    // progress and offset, searching near the last place first
  float Wander(float distance) const;  // seeded sideways offset, metres

  Engine& engine_;
  std::vector<DrivingPoint> line_;  // world space
  std::vector<float> at_;           // distance of each point along the line
  struct FlatSegment {
    Vector3 from, along;  // a piece of the line seen from above: start and start-to-end
    float length2 = 0;    // squared length of `along`
  };
  std::vector<FlatSegment> flat_;    // piece i runs from point i to point i + 1
  std::vector<float> slowestAhead_;  // (m/s)², the lowest target speed squared from point i on
  bool driving_ = false;
  bool located_ = false;
  bool leaving_ = false;     // steering off the road (latched once it starts)
  size_t pieceHint_ = 0;     // where the aim point's piece was last found
  size_t progressHint_ = 0;  // ... the car's own place, for the braking plan
  size_t windowHint_ = 0;    // ... the start of the window Locate searches
  float progress_ = 0, offset_ = 0, target_ = 0;
  float phase1_ = 0, phase2_ = 0;  // of the wander, from the seed
  DriveInput last_;
  bool held_ = false;  // this frame keeps the last decision
};

Autopilot& Autopilots(Engine& engine);  // the engine's autopilot, added on first use
