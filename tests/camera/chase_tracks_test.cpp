// The chase camera on every shipped track, driven by the autopilot with both camera systems and
// the track's flight zones live: each frame a line cast from the car to the camera finds no
// wall between them, and every slow-motion flight ends at a landing zone, not seconds later.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "camera/camera_test_support.h"
#include "game/car_template.h"
#include "game/catalog_loader.h"
#include "platform/physics/physics.h"
#include "support/shipped_levels.h"

namespace {

using shipped::kAssets;

using shipped::Level;

VehicleSpec StarterCar() {
  static const CatalogLoad load = LoadCatalog(kAssets / "catalog.json");
  const CarModel* car = load.catalog ? load.catalog->GetCar(1) : nullptr;
  return car ? ToVehicleSpec(*car) : VehicleSpec{};
}

class ChaseCameraTrack : public ::testing::TestWithParam<Level> {};

TEST_P(ChaseCameraTrack, NeverEndsUpBehindAWallAndFlightsEndAtTheLanding) {
  TrackLoad load = LoadTrack(kAssets / GetParam().file, GetParam().file);
  ASSERT_TRUE(load.track) << ::testing::PrintToString(load.problems);
  TrackRun run(*load.track, StarterCar());
  ASSERT_NE(run.car(), nullptr);
  Engine& e = run.engine();
  BuildLevelCameras(e, *e.CreateObject("LevelController"));
  AttachCameraZones(*run.trackRoot());
  CameraController::instance->Init(run.car());
  Trip_CameraController::Instance->Init(run.car());
  Trip_Camera* cam = Trip_CameraController::Instance->Trip_Camera();
  ASSERT_NE(cam, nullptr);
  CameraController::instance->SetCheckCamera(true);
  cam->SetCheckCamera(true);

  VehicleController* car = run.car();
  int framesChecked = 0, blocked = 0;
  std::string firstBlock;
  // Slow motion after touching down again: the landing zone should end it within moments.
  bool slowed = false, airborne = false;
  float landedSlow = 0, longestLandedSlow = 0;
  int flights = 0;
  const int maxFrames = static_cast<int>(GetParam().levelTime * 60 * 2);
  for (int i = 0; i < maxFrames && !run.finished() && !run.failed(); ++i) {
    run.Step();
    if (e.time().timeScale < 1) {
      if (!slowed) ++flights;
      slowed = true;
      if (!car->isGrounded()) airborne = true;
      if (airborne && car->isGrounded()) landedSlow += e.time().unscaledDeltaTime;
      longestLandedSlow = std::max(longestLandedSlow, landedSlow);
    } else {
      slowed = airborne = false;
      landedSlow = 0;
    }
    if (!cam->enabled()) continue;
    ++framesChecked;
    const Transform& carT = car->transform();
    const Vector3 from = carT.position() + carT.up() * 0.6f;
    // The rule the camera keeps: no solid hit on the line that is not part of the car.
    const Vector3 to = cam->transform().position();
    const std::vector<RaycastHit> hits = Physics(e).RaycastAll(
        from, (to - from).normalized(), (to - from).magnitude(), ~0, false, car->rigidbody());
    const RaycastHit* wall = nullptr;
    for (const RaycastHit& h : hits)
      if (!h.collider->isTrigger && !h.gameObject->transform().IsChildOf(&carT) &&
          (!wall || h.distance < wall->distance))
        wall = &h;
    if (wall) {
      const RaycastHit& hit = *wall;
      if (blocked++ == 0)
        firstBlock = hit.gameObject->name + " at " + std::to_string(run.time()) + " s";
    }
  }
  EXPECT_TRUE(run.finished()) << "the autopilot did not finish; the camera check is partial";
  EXPECT_GT(framesChecked, 300);
  EXPECT_EQ(blocked, 0) << "first: " << firstBlock;
  EXPECT_LT(longestLandedSlow, 1.5f) << flights << " flights; a slow motion outlived its landing";
}

std::string TrackName(const ::testing::TestParamInfo<Level>& info) {
  std::string n = std::filesystem::path(info.param.file).stem().string();
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Catalog, ChaseCameraTrack, ::testing::ValuesIn(shipped::CatalogLevels()),
                         TrackName);

}  // namespace
