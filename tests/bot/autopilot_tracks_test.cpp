// The autopilot on every shipped track: from the start through every checkpoint in order and over
// the finish inside the level's time limit, never touching a fail zone or an obstacle, in the
// starter car that a new player drives. And once steered off a raised road, it lands in a fail
// zone.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bot/track_run.h"
#include "game/car_template.h"
#include "game/catalog_loader.h"
#include "level/track_format.h"
#include "level/track_objects.h"
#include "support/shipped_levels.h"

namespace {

using shipped::kAssets;
constexpr int kStarterCar = 1;

using shipped::Level;

const Catalog& TheCatalog() {
  static const CatalogLoad load = LoadCatalog(kAssets / "catalog.json");
  if (!load.catalog) ADD_FAILURE() << load.error;
  return *load.catalog;
}

VehicleSpec StarterCar() {
  const CarModel* car = TheCatalog().GetCar(kStarterCar);
  EXPECT_NE(car, nullptr);
  return car ? ToVehicleSpec(*car) : VehicleSpec{};
}

std::string Describe(const std::vector<GateEvent>& events) {
  std::string out;
  for (const GateEvent& e : events)
    out += std::string(KindName(e.kind)) + "#" + std::to_string(e.index) + " at " +
           std::to_string(e.time) + " s (" + std::to_string(e.progress) + " m); ";
  return out.empty() ? "nothing" : out;
}

class AutopilotTrack : public ::testing::TestWithParam<Level> {};

TEST_P(AutopilotTrack, DrivesEveryCheckpointInOrderToTheFinishInTime) {
  TrackLoad load = LoadTrack(kAssets / GetParam().file, GetParam().file);
  ASSERT_TRUE(load.track) << ::testing::PrintToString(load.problems);
  TrackRun run(*load.track, StarterCar());
  ASSERT_NE(run.car(), nullptr);
  const float limit = GetParam().levelTime;
  bool finished = run.RunUntilDone(limit);

  const std::string seen = Describe(run.events());
  ASSERT_TRUE(finished) << "after " << run.time() << " s at " << run.pilot().progress() << " of "
                        << run.pilot().lineLength() << " m, " << run.car()->speed() << " km/h; saw "
                        << seen;
  EXPECT_LT(run.time(), limit);
  // The first entry of each gate, in the order they were met.
  int next = 0;
  for (const GateEvent& e : run.events()) {
    ASSERT_NE(e.kind, TrackObjectKind::FailPoint) << seen;
    ASSERT_NE(e.kind, TrackObjectKind::Obstacle) << seen;
    if (e.kind == TrackObjectKind::CheckPoint) {
      if (e.index < next) continue;  // a gate passed again (it fires once in the game)
      EXPECT_EQ(e.index, next) << "checkpoint skipped; saw " << seen;
      next = e.index + 1;
    } else if (e.kind == TrackObjectKind::FinishPoint) {
      EXPECT_EQ(next, run.checkpointCount()) << "finish before every checkpoint; saw " << seen;
      break;
    }
  }
  EXPECT_GT(run.checkpointCount(), 0);
  // The game's own gates saw it too.
  for (CheckPoint* c : run.trackRoot()->GetComponentsInChildren<CheckPoint>(true))
    EXPECT_TRUE(c->passed) << "a checkpoint gate did not fire";
  for (FinishPoint* f : run.trackRoot()->GetComponentsInChildren<FinishPoint>(true))
    EXPECT_TRUE(f->crossed);
}

std::string TrackName(const ::testing::TestParamInfo<Level>& info) {
  std::string n = std::filesystem::path(info.param.file).stem().string();
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Catalog, AutopilotTrack, ::testing::ValuesIn(shipped::CatalogLevels()),
                         TrackName);

TEST(AutopilotLeavingTheRoad, FallsIntoAFailZone) {
  TrackLoad load = LoadTrack(kAssets / "levels/gt_stunt_02.json");
  ASSERT_TRUE(load.track) << ::testing::PrintToString(load.problems);
  AutopilotSettings s;
  s.leaveRoadAt = 60;
  TrackRun run(*load.track, StarterCar(), s);
  run.RunUntilDone(30);
  ASSERT_TRUE(run.failed()) << Describe(run.events());
  EXPECT_FALSE(run.finished());
  EXPECT_GE(run.events().back().progress, 55) << "it left the road where it was told";
}

TEST(AutopilotRuns, AreTheSameForASeedAndDifferForAnother) {
  TrackLoad load = LoadTrack(kAssets / "levels/torvolt_02.json");
  ASSERT_TRUE(load.track);
  auto place = [&](uint32_t seed) {
    AutopilotSettings s;
    s.seed = seed;
    TrackRun run(*load.track, StarterCar(), s);
    for (int i = 0; i < 20 * 60; ++i) run.Step();
    return run.car()->transform().position();
  };
  Vector3 a = place(7), b = place(7), c = place(8);
  EXPECT_EQ(a, b);
  EXPECT_GT(Vector3::Distance(a, c), 0.01f);
}

}  // namespace

// A flat strip with a block on the line: the run must see the hit as a crash.
constexpr const char* kBlockedStrip = R"({
  "version": 1,
  "pieces": [{"kind": "box", "position": [0, -0.5, 100], "size": [14, 1, 240]}],
  "objects": [
    {"kind": "StartPoint", "position": [0, 1, 0]},
    {"kind": "CheckPoint", "position": [0, 0, 40]},
    {"kind": "Obstacle", "position": [0, 1, 80], "size": [6, 2, 2]},
    {"kind": "FinishPoint", "position": [0, 0, 150]},
    {"kind": "FailPoint", "position": [0, -20, 100], "size": [400, 10, 400]}
  ],
  "drivingLine": [
    {"position": [0, 0.5, 0], "speed": 60}, {"position": [0, 0.5, 200], "speed": 60}
  ]
})";

TEST(TrackRunWatch, SeesTheCheckpointThenCountsAnObstacleHitAsACrash) {
  TrackLoad load = ParseTrack(kBlockedStrip, "blocked.json");
  ASSERT_TRUE(load.track) << ::testing::PrintToString(load.problems);
  AutopilotSettings s;
  s.wander = 0;
  TrackRun run(*load.track, StarterCar(), s);
  EXPECT_FALSE(run.RunUntilDone(30));
  ASSERT_TRUE(run.failed()) << Describe(run.events());
  ASSERT_GE(run.events().size(), 2u);
  EXPECT_EQ(run.events().front().kind, TrackObjectKind::CheckPoint);
  EXPECT_EQ(run.events().back().kind, TrackObjectKind::Obstacle);
  EXPECT_NEAR(run.events().back().progress, 78, 4);
}

// The autopilot presses the player's pedals: with player control off the car stays put.
TEST(AutopilotInputs, GoThroughThePlayersControls) {
  TrackLoad load = LoadTrack(kAssets / "levels/gt_stunt_01.json");
  ASSERT_TRUE(load.track);
  TrackRun run(*load.track, StarterCar());
  run.car()->playerControl = false;
  const Vector3 start = run.car()->transform().position();
  for (int i = 0; i < 120; ++i) run.Step();
  EXPECT_GT(run.pilot().lastInput().throttle, 0.5f);
  Vector3 moved = run.car()->transform().position() - start;
  EXPECT_LT(std::hypot(moved.x, moved.z), 0.3f);  // it only settles onto the road
  run.car()->playerControl = true;
  for (int i = 0; i < 120; ++i) run.Step();
  EXPECT_GT(run.car()->speed(), 20);
  run.pilot().Stop();
  run.Step();
  EXPECT_EQ(DriveControls(run.engine()).input.throttle, 0);
}

// It decides every other frame, but where the car is on the line is news on every one.
TEST(AutopilotProgress, FollowsTheCarOnEveryFrame) {
  TrackLoad load = LoadTrack(kAssets / "levels/gt_stunt_01.json");
  ASSERT_TRUE(load.track);
  TrackRun run(*load.track, StarterCar());
  while (run.car()->speed() < 40 && run.time() < 20) run.Step();
  ASSERT_GE(run.car()->speed(), 40);
  for (int i = 0; i < 10; ++i) {
    const float before = run.pilot().progress();
    run.Step();
    EXPECT_GT(run.pilot().progress(), before + 0.1f) << "frame " << i;
  }
}

// A car put back at an earlier checkpoint (a respawn) is found there and driven on to the end.
TEST(AutopilotRespawn, PicksTheLineUpAgainAfterTheCarIsMovedBack) {
  TrackLoad load = LoadTrack(kAssets / "levels/gt_stunt_03.json");
  ASSERT_TRUE(load.track);
  TrackRun run(*load.track, StarterCar());
  auto passed = [&run](int gate) {
    for (const GateEvent& e : run.events())
      if (e.kind == TrackObjectKind::CheckPoint && e.index == gate) return true;
    return false;
  };
  while (!passed(1) && run.time() < 80) run.Step();
  ASSERT_TRUE(passed(1)) << Describe(run.events());
  const float before = run.pilot().progress();
  const TrackObject* gate = load.track->ObjectsOf(TrackObjectKind::CheckPoint)[0];
  run.car()->Teleport(gate->position + Vector3(0, 1, 0), Quaternion::Euler(gate->rotation));
  run.Step();
  EXPECT_LT(run.pilot().progress(), before - 100);
  EXPECT_TRUE(run.RunUntilDone(run.time() + 60)) << Describe(run.events());
  EXPECT_FALSE(run.failed());
}
