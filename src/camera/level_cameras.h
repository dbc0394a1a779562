#pragma once
// The level scene's cameras: the engine camera with its brain, the rig of virtual cameras
// (CameraController) and the chase camera ("Trip_Camera" with Trip_CameraController); and the
// track's camera zones brought to life.

class Engine;
class GameObject;
class VehicleController;

void BuildLevelCameras(Engine& engine, GameObject& levelRoot);  // both systems, under levelRoot
// The track builder's "CameraZones" objects (TrackObjectSpec data) become TriggerChangeCamera and
// FixCamera components; safe to call twice (a zone already brought to life is left alone).
void AttachCameraZones(GameObject& trackRoot);

// The level flow's calls on both camera systems, each skipped when its system is absent.
void LevelCamerasCheckCamera(bool on);  // both per-frame selections on or off
void LevelCamerasSetDefault();          // both back to the plain chase view, time scale 1
void LevelCamerasFinishDrift();         // both stop following the car
void LevelCamerasFinishLevelCamera();   // both take the finish view
