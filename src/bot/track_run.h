#pragma once
// A track driven headless without the level flow: an engine of its own with the built track and
// its objects' game components (they find no level controller, so nothing fails the run), a car
// placed at the start as the game places it (0.2 units above the start point, facing its way),
// the autopilot at the wheel, and watchers on the checkpoints, the finish, the fail zones and the
// obstacles (hitting one crashes the car in the game). The tests of the shipped tracks and the
// drive benchmark use it.
//
//   TrackRun run(track, ToVehicleSpec(*catalog.GetCar(1)));
//   run.RunUntilDone(levelTime);          // to the finish, a fail zone or the time
//   for (const GateEvent& e : run.events()) ...

#include <memory>
#include <vector>

#include "bot/autopilot.h"
#include "level/track_format.h"
#include "platform/core/engine.h"
#include "platform/vehicle/vehicle.h"

class GameObject;

// ==== What happened ==============================================================================

struct GateEvent {
  TrackObjectKind kind = TrackObjectKind::CheckPoint;  // CheckPoint, FinishPoint, FailPoint or
                                                       // Obstacle (hit)
  int index = 0;       // among the track's objects of that kind, in file order
  float time = 0;      // seconds since the run started
  float progress = 0;  // the autopilot's place on the line then, metres
};

// ==== The run ====================================================================================

class TrackRun {
 public:
  TrackRun(const Track& track, const VehicleSpec& car, AutopilotSettings pilot = {});
  ~TrackRun();
  TrackRun(const TrackRun&) = delete;
  TrackRun& operator=(const TrackRun&) = delete;

  // ---- stepping --------------------------------------------------------------------------------
  void Step();  // one 1/60 s frame of the whole engine
  // Frames until the car crosses the finish, crashes or `maxSeconds` have passed;
  // true when it finished.
  bool RunUntilDone(float maxSeconds);

  // ---- what is there
  // -----------------------------------------------------------------------------
  Engine& engine() { return *engine_; }
  Autopilot& pilot() { return *pilot_; }
  VehicleController* car() const { return car_; }
  GameObject* trackRoot() const { return root_; }
  float time() const { return time_; }  // seconds driven
  const std::vector<GateEvent>& events() const { return events_; }
  int checkpointCount() const { return checkpoints_; }
  bool finished() const;  // the finish was crossed
  bool failed() const;    // a fail zone was entered or an obstacle hit: a crash in the game

  void Record(TrackObjectKind kind, int index);  // called by the trigger watchers

 private:
  std::unique_ptr<Engine> engine_;
  Autopilot* pilot_ = nullptr;
  VehicleController* car_ = nullptr;
  GameObject* root_ = nullptr;
  float time_ = 0;
  int checkpoints_ = 0;
  std::vector<GateEvent> events_;
};
