#pragma once
// A headless level for the level-flow tests: the game controller with its record on an
// in-memory store, the small catalog whose levels drive a short test track, a bare UI manager
// with the level's pop-ups, and the level scene's controller object built as the race scene
// builds it (without cameras and HUD).
//
// The test track runs along +z on a flat road whose surface is at y = 0:
//   StartPoint z 0, CheckPoint z 40, Coin z 60 (1 unit up), FinishPoint z 200,
//   FailPoint: a box beside the road at x 60 (teleport the car into it to crash).

#include <functional>
#include <string>

#include "car/car_action.h"
#include "car/car_controller.h"
#include "game/catalog_loader.h"
#include "game/data_manager.h"
#include "game/game_controller.h"
#include "game/utility.h"
#include "level/level_controller.h"
#include "level/track_builder.h"
#include "level/track_format.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/prefs/preference_store.h"
#include "platform/vehicle/vehicle.h"
#include "scenes/shell_test_support.h"
#include "ui/ui_test_support.h"

inline const char* kTestTrackJson = R"({
  "version": 1,
  "name": "Test Strip",
  "pieces": [
    {"kind": "box", "position": [0, -0.5, 150], "size": [24, 1, 420]}
  ],
  "objects": [
    {"kind": "StartPoint", "position": [0, 0, 0]},
    {"kind": "CheckPoint", "position": [0, 0, 40]},
    {"kind": "Coin", "position": [0, 1, 60]},
    {"kind": "FailPoint", "position": [60, 0, 100], "size": [20, 10, 20]},
    {"kind": "FinishPoint", "position": [0, 0, 200]}
  ],
  "drivingLine": [
    {"position": [0, 0, 0], "speed": 60},
    {"position": [0, 0, 260], "speed": 60}
  ]
})";

inline Track TestTrack() {
  TrackLoad load = ParseTrack(kTestTrackJson, "test_strip.json");
  return load.track ? *load.track : Track{};
}

inline constexpr Vector3 kFailZone{60, 0, 100};
inline constexpr Vector3 kCheckPoint{0, 0, 40};

// The record shaped by `seed` and stored, then a game controller and a data manager over the
// small catalog, every level of which is the test strip.
inline void StartTestGame(Engine& engine, const std::function<void(PlayerModel&)>& seed,
                          GameController*& game, DataManager*& data) {
  PlayerModel record;
  if (seed) seed(record);
  Utility::SaveGameData(record);
  Catalog catalog = ShellWorld::SmallCatalog();
  const Template track = BuildTrackTemplate(TestTrack());
  for (LevelMode& mode : catalog.levelData.modes)
    for (LevelModel& level : mode.listLevels) level.levelSource = track;
  GameObject* obj = engine.CreateObject("GameController");
  game = obj->AddComponent<GameController>();
  data = obj->AddComponent<DataManager>(std::move(catalog));
}

class LevelWorld {
 public:
  // `seed` shapes the stored record before the game controller loads it.
  explicit LevelWorld(const std::function<void(PlayerModel&)>& seed = {}) : world() {
    StartTestGame(engine(), seed, game, data);
    ui = std::make_unique<UiRoot>(engine(),
                                  std::vector<PopupSpec>{{&UIManager::ReviveAds, "pupReviveAds"},
                                                         {&UIManager::Fail, "pupFail"},
                                                         {&UIManager::Complete, "pupComplete"},
                                                         {&UIManager::Pause, "pupPause"}});
    engine().RunFrames(1);
  }

  Engine& engine() { return world.engine; }
  PlayerModel& player() { return game->_player; }

  // The level scene's controller object; its Start (the next frame) builds the level.
  LevelController* StartLevel() {
    GameObject* root = engine().CreateObject("LevelController");
    root->AddComponent<CarController>();
    level = root->AddComponent<LevelController>();
    engine().RunFrames(1);
    return level;
  }

  VehicleController* car() { return Vehicles(engine()).playerVehicle(); }
  CarAction* action() { return car() ? car()->GetComponent<CarAction>() : nullptr; }
  bool frozen() {
    Rigidbody* body = car() ? car()->rigidbody() : nullptr;
    return body && body->isKinematic;
  }
  // The car placed at a point of the track, at rest (as a respawn places it).
  void PlaceCar(Vector3 at) { Vehicles(engine()).TransportPlayer(at, Quaternion::identity()); }
  // Past the countdown: the car is released 5.5 s after the level starts.
  void RunCountdown() { engine().RunSeconds(5.7f); }
  bool Shown(const Ref<PopupBase>& popup) { return ui->Active(popup); }

  ShellWorld world;
  GameController* game = nullptr;
  DataManager* data = nullptr;
  std::unique_ptr<UiRoot> ui;
  LevelController* level = nullptr;
};
