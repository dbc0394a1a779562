#pragma once
// A flat strip driven headless with the level's cameras built on it as the race scene builds
// them: both camera systems handed the car, the autopilot let go, and the car's inputs written
// by the test each frame (`drive`).

#include <memory>

#include "bot/track_run.h"
#include "camera/camera_controller.h"
#include "camera/level_cameras.h"
#include "camera/trip_camera.h"
#include "camera/trip_camera_controller.h"
#include "level/track_format.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/vcam/vcam.h"
#include "platform/vehicle/vehicle.h"

// Road surface at y = 0 along +z; a flight zone at z 60 and its landing zone at z 110.
inline const char* kCameraStripJson = R"({
  "version": 1,
  "pieces": [{"kind": "box", "position": [0, -0.5, 150], "size": [24, 1, 420]}],
  "objects": [
    {"kind": "StartPoint", "position": [0, 0, 0]},
    {"kind": "CheckPoint", "position": [0, 0, 40]},
    {"kind": "FinishPoint", "position": [0, 0, 300]},
    {"kind": "FailPoint", "position": [0, -30, 150], "size": [400, 10, 600]}
  ],
  "cameraZones": [
    {"kind": "TriggerChangeCamera", "position": [0, 1, 60], "size": [14, 4, 2], "type": "Flying"},
    {"kind": "TriggerChangeCamera", "position": [0, 1, 110], "size": [14, 4, 2], "type": "TPS"}
  ],
  "drivingLine": [{"position": [0, 0, 0], "speed": 80}, {"position": [0, 0, 340], "speed": 80}]
})";

struct CameraWorld {
  std::unique_ptr<TrackRun> run;
  CameraController* rig = nullptr;
  Trip_CameraController* trip = nullptr;
  CameraBrain* brain = nullptr;
  VehicleInputs drive;  // what the "player" does each frame

  explicit CameraWorld(const Track& track, bool handToTrip = true) {
    run = std::make_unique<TrackRun>(track, VehicleSpec{});
    Engine& e = run->engine();
    GameObject* level = e.CreateObject("LevelController");
    BuildLevelCameras(e, *level);
    AttachCameraZones(*run->trackRoot());
    brain = e.FindObjectOfType<CameraBrain>();
    rig = CameraController::instance;
    trip = Trip_CameraController::Instance;
    run->pilot().Stop();
    car()->inputStep = [this](VehicleController&, VehicleInputs& in) { in = drive; };
    rig->Init(car());
    if (handToTrip) trip->Init(car());
  }
  Engine& engine() { return run->engine(); }
  VehicleController* car() const { return run->car(); }
  VirtualCamera* live() const { return brain->ActiveVirtualCamera(); }
  VirtualCamera* Named(const char* name) {
    GameObject* g = engine().Find(name);
    return g ? g->GetComponent<VirtualCamera>() : nullptr;
  }
  void Seconds(float s) { engine().RunSeconds(s); }
  // Frames until `pred`, at most `maxSeconds`; false when it never held.
  template <class Pred>
  bool Until(Pred pred, float maxSeconds) {
    return engine().RunUntil(pred, maxSeconds);
  }
  // Past the intro with play started: the per-frame selections run.
  void StartPlay() {
    Seconds(4.2f);
    rig->SetCheckCamera(true);
    if (Trip_Camera* cam = trip->Trip_Camera()) cam->SetCheckCamera(true);
    engine().RunFrames(2);
  }
};

// The strip, with or without its two zones.
inline Track CameraStrip(bool zones = true) {
  TrackLoad load = ParseTrack(kCameraStripJson, "camera_strip.json");
  Track t = load.track ? *load.track : Track{};
  if (!zones) t.cameraZones.clear();
  return t;
}
