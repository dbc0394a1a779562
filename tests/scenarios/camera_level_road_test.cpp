// The level's cameras in the whole game, headless: the race scene's engine camera is the one the
// window draws, it plays the intro, then follows the car through a flight in slow motion and
// back, and takes the finish view when the car drifts over the line.

#include <gtest/gtest.h>

#include "bot/autopilot.h"
#include "camera/camera_controller.h"
#include "camera/camera_holders.h"
#include "camera/trip_camera.h"
#include "camera/trip_camera_controller.h"
#include "game/data_manager.h"
#include "game/game_controller.h"
#include "game/utility.h"
#include "level/level_controller.h"
#include "level/track_format.h"
#include "platform/app/settings.h"
#include "platform/core/game_object.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vcam/vcam.h"
#include "platform/vehicle/vehicle.h"
#include "scenes/scene_registry.h"
#include "scenes/shell_test_support.h"

namespace {

TEST(CameraLevelRoad, IntroChaseFlightAndFinishInTheRaceScene) {
  ShellWorld world;
  PlayerModel seed;
  seed.chooseLang = true;
  seed.chooseAge = true;
  seed.firstStart = false;
  Utility::SaveGameData(seed);
  Engine& e = world.engine;
  RegisterStuntlineScenes(e);
  e.scenes().LoadSceneAsync("0_SplashScene");
  ASSERT_TRUE(e.RunUntil([] { return GameController::Instance && DataManager::Instance; }, 20));
  e.RunSeconds(40);

  GameController::Instance->_player.currentLevel = 2;  // a track with a jump
  GameController::Instance->_player.currentMode = 1;
  GameController::Instance->StartLevel();
  ASSERT_TRUE(
      e.RunUntil([&] { return LevelController::Instance && Vehicles(e).playerVehicle(); }, 10));
  LevelController* level = LevelController::Instance;
  VehicleController* car = Vehicles(e).playerVehicle();
  ASSERT_NE(CameraController::instance, nullptr);
  ASSERT_NE(Trip_CameraController::Instance, nullptr);
  Trip_Camera* trip = Trip_CameraController::Instance->Trip_Camera();
  ASSERT_NE(trip, nullptr);

  // The window draws from the last full-screen camera that clears: the level's brain camera.
  e.RunFrames(2);
  std::vector<Camera*> cams = Camera::allCameras(e);
  Camera* drawn = nullptr;
  for (Camera* c : cams)
    if (c->clearFlags == CameraClearFlags::Skybox || c->clearFlags == CameraClearFlags::SolidColor)
      drawn = c;
  ASSERT_NE(drawn, nullptr);
  CameraBrain* brain = drawn->GetComponent<CameraBrain>();
  ASSERT_NE(brain, nullptr) << "drawn: " << drawn->name();
  EXPECT_EQ(Camera::main(e), drawn);
  ASSERT_NE(brain->ActiveVirtualCamera(), nullptr);
  EXPECT_EQ(brain->ActiveVirtualCamera()->name(), "IntroCamera");

  TrackLoad load = LoadTrack(FindAssetsDir() / level->levelModel->trackFile);
  ASSERT_TRUE(load.track);
  Autopilot& pilot = Autopilots(e);
  pilot.Drive(load.track->drivingLine, level->transform().Find("Level/Track"));

  // A drag across the open screen (no HUD button there) turns to the orbit view; 2 s after the
  // release the chase view is back.
  ASSERT_TRUE(e.RunUntil([&] { return trip->checkCamera && trip->enabled(); }, 10));
  UiInput& ui = Ui(e);
  const Vector2 middle{e.application().screenWidth * 0.5f, e.application().screenHeight * 0.6f};
  ui.PointerDown(middle);
  for (int i = 1; i <= 10; ++i) {
    ui.PointerMove(middle + Vector2{30.0f * i, 0});
    e.RunFrames(1);
  }
  EXPECT_TRUE(CameraController::instance->isFreeLook);
  EXPECT_EQ(brain->ActiveVirtualCamera(), CameraController::instance->freeLookCamera->FreeLook());
  EXPECT_NE(trip->orbitX, 0) << "the chase camera's orbit turns too";
  ui.PointerUp(middle + Vector2{300, 0});
  e.RunSeconds(2.1f);
  EXPECT_FALSE(CameraController::instance->isFreeLook);

  // Chase: close to the car once play runs; a flight slows time and it comes back.
  bool slowed = false;
  float farthest = 0;
  auto distance = [&] {
    return Vector3::Distance(drawn->transform().position(), car->transform().position());
  };
  ASSERT_TRUE(e.RunUntil(
      [&] {
        if (trip->checkCamera && trip->enabled() && !brain->IsBlending())
          farthest = std::max(farthest, distance());
        slowed = slowed || e.time().timeScale < 1;
        return level->finished();
      },
      level->levelModel->levelTime + 20));
  EXPECT_TRUE(slowed) << "the jump's flight zone slowed time";
  EXPECT_GT(farthest, 0);
  EXPECT_LT(farthest, 25) << "the picture stays with the car (the flight view pulls back to 20)";
  EXPECT_FLOAT_EQ(e.time().timeScale, 1);

  // Finish: the finish view is live from 1.6 s after the line.
  e.RunSeconds(2.2f);
  ASSERT_NE(brain->ActiveVirtualCamera(), nullptr);
  EXPECT_EQ(brain->ActiveVirtualCamera(), CameraController::instance->finishCamera.get());
  EXPECT_TRUE(CameraController::instance->isDriftFinish);
  EXPECT_LT(distance(), 15);
}

}  // namespace
