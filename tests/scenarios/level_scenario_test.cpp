// Whole-game headless runs of a level: start-up to the garage, the level road as the level
// select takes it, the autopilot at the wheel, and what the record keeps afterwards.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bot/autopilot.h"
#include "game/catalog_records.h"
#include "game/data_manager.h"
#include "game/game_controller.h"
#include "level/level_controller.h"
#include "level/level_helper.h"
#include "level/track_format.h"
#include "platform/app/settings.h"
#include "platform/core/game_object.h"
#include "platform/vehicle/vehicle.h"
#include "scenes/scene_registry.h"
#include "scenes/shell_test_support.h"
#include "ui/ui_manager.h"

namespace {

class LevelRun {
 public:
  LevelRun() {
    PlayerModel seed;  // past the first-run questions, straight to the garage
    seed.chooseLang = true;
    seed.chooseAge = true;
    seed.firstStart = false;
    seed.currentGold = 1000;
    Utility::SaveGameData(seed);
    RegisterStuntlineScenes(world.engine);
    world.engine.scenes().LoadSceneAsync("0_SplashScene");
    world.engine.RunUntil([] { return GameController::Instance && DataManager::Instance; }, 20);
    world.engine.RunSeconds(40);  // consent, services, the loading bar
  }

  PlayerModel& player() { return GameController::Instance->_player; }

  // The road of the level select: the record's level and mode, then the game controller.
  LevelController* Start(int level, int mode = 1) {
    player().currentLevel = level;
    player().currentMode = mode;
    // The previous run's controller lives on until its scene has gone: wait for a new one.
    const ObjectId before =
        LevelController::Instance ? LevelController::Instance->id() : ObjectId{};
    GameController::Instance->StartLevel();
    world.engine.RunUntil(
        [&] {
          LevelController* now = LevelController::Instance;
          return now && now->id() != before && Vehicles(world.engine).playerVehicle();
        },
        10);
    LevelController* now = LevelController::Instance;
    return now && now->id() != before ? now : nullptr;
  }

  // The autopilot on the level's own driving line.
  void Drive(LevelController* level, AutopilotSettings settings = {}) {
    TrackLoad load = LoadTrack(FindAssetsDir() / level->levelModel->trackFile);
    ASSERT_TRUE(load.track);
    Transform* track = level->transform().Find("Level/Track");
    ASSERT_NE(track, nullptr);
    Autopilot& pilot = Autopilots(world.engine);
    pilot.settings = settings;
    pilot.Drive(load.track->drivingLine, track);
  }

  bool Shown(const Ref<PopupBase>& popup) {
    return popup && popup->gameObject().activeInHierarchy();
  }

  ShellWorld world;
};

TEST(LevelScenario, AFinishedLevelIsRecordedAndPaid) {
  LevelRun run;
  ASSERT_NE(GameController::Instance, nullptr);
  const int goldBefore = run.player().currentGold;
  LevelController* level = run.Start(1);
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(level->buildError.empty()) << level->buildError;
  run.Drive(level);
  const float limit = level->levelModel->levelTime;
  ASSERT_TRUE(run.world.engine.RunUntil([&] { return level->finished(); }, 3 * limit + 10));
  EXPECT_FALSE(level->runEnded() && !level->finished());
  ASSERT_TRUE(run.world.engine.RunUntil(
      [&] { return UIManager::Instance && run.Shown(UIManager::Instance->Complete); }, 10));

  const PlayerModel& p = run.player();
  const PlayerLevel done = p.GetLevel(1, LEVEL_MODE::GT_STUNT);
  const int64_t seconds = static_cast<int64_t>(level->timeLevel);
  EXPECT_GT(level->timeLevel, 0);  // the HUD counted the run
  EXPECT_EQ(done.BestTime, seconds);
  EXPECT_EQ(done.CurrentStar, LevelHelper::CalculateStar(*level->levelModel, level->timeLevel));
  EXPECT_TRUE(p.GetLevel(2, LEVEL_MODE::GT_STUNT).Unlock);
  EXPECT_EQ(p.currentLevel, 2);
  EXPECT_EQ(p.unlockLevel, 2);
  // The completion pop-up pays the level's reward on opening.
  EXPECT_EQ(p.currentGold,
            goldBefore + LevelHelper::collectGold(*level->levelModel, level->timeLevel));
  std::optional<PlayerModel> stored = run.world.Stored();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->currentLevel, 2);
  EXPECT_EQ(stored->GetLevel(1, LEVEL_MODE::GT_STUNT).BestTime, seconds);

  // Replay reloads the level scene with a fresh controller, on the level just played.
  // The old controller is known by reference: the fresh one may be made where it was freed.
  const Ref<LevelController> old(level);
  level->Replay();
  ASSERT_TRUE(run.world.engine.RunUntil([&] { return LevelController::Instance && !old; }, 10));
  EXPECT_EQ(LevelController::Instance->currentLevel, 1);
}

TEST(LevelScenario, RunningOutOfTimeFailsAsTimeUp) {
  LevelRun run;
  ASSERT_NE(DataManager::Instance, nullptr);
  DataManager::Instance->levelData().modes[0].listLevels[0].levelTime = 4;
  LevelController* level = run.Start(1);
  ASSERT_NE(level, nullptr);
  run.Drive(level);
  ASSERT_TRUE(run.world.engine.RunUntil([&] { return level->runEnded(); }, 20));
  EXPECT_FALSE(level->finished());
  EXPECT_EQ(level->failType, FAIL_TYPE::TIME_UP);
  EXPECT_TRUE(run.world.engine.RunUntil(
      [&] { return UIManager::Instance && run.Shown(UIManager::Instance->Fail); }, 3));
  const PlayerLevel entry = run.player().GetLevel(1, LEVEL_MODE::GT_STUNT);
  EXPECT_EQ(entry.BestTime, 0);  // nothing recorded for a failed run
}

TEST(LevelScenario, LeavingTheRoadCrashesIntoTheReviveOffer) {
  LevelRun run;
  LevelController* level = run.Start(2);
  ASSERT_NE(level, nullptr);
  AutopilotSettings off;
  off.leaveRoadAt = 60;
  run.Drive(level, off);
  ASSERT_TRUE(run.world.engine.RunUntil(
      [&] { return UIManager::Instance && run.Shown(UIManager::Instance->ReviveAds); }, 45));
  EXPECT_EQ(level->numberRevive, 1);
  EXPECT_FALSE(level->checkCrash);
  EXPECT_FALSE(level->runEnded());
  // Declining the offer fails the run as out of the road.
  level->FailLevel(FAIL_TYPE::OUT_OF_ROAD);
  EXPECT_TRUE(run.world.engine.RunUntil(
      [&] { return UIManager::Instance && run.Shown(UIManager::Instance->Fail); }, 3));
}

struct ShippedLevel {
  int mode = 1;
  int id = 1;
};

std::vector<ShippedLevel> ShippedLevels() {
  std::vector<ShippedLevel> out;
  if (const auto& catalog = GameCatalog().catalog)
    for (const LevelMode& mode : catalog->levelData.modes)
      for (const LevelModel& l : mode.listLevels) out.push_back({mode.ID, l.levelId});
  return out;
}

class ShippedLevelRun : public ::testing::TestWithParam<ShippedLevel> {};

// The whole level flow on every track: the game's own track objects, cameras and HUD.
TEST_P(ShippedLevelRun, IsFinishedByTheAutopilotInTimeWithoutACrash) {
  const ShippedLevel shipped = GetParam();
  LevelRun run;
  LevelController* level = run.Start(shipped.id, shipped.mode);
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(level->buildError.empty()) << level->buildError;
  run.Drive(level);
  const float limit = level->levelModel->levelTime;
  // Flights run in slow motion: more real seconds than the limit counts.
  EXPECT_TRUE(run.world.engine.RunUntil([&] { return level->runEnded(); }, 3 * limit + 10));
  EXPECT_TRUE(level->finished());
  EXPECT_EQ(level->numberRevive, 0);
  EXPECT_LT(level->timeLevel, limit);
  run.world.engine.RunSeconds(1.5f);  // the finish sequence records the run
  EXPECT_TRUE(run.player().GetLevel(shipped.id, static_cast<LEVEL_MODE>(shipped.mode)).Unlock);
}

INSTANTIATE_TEST_SUITE_P(Catalog, ShippedLevelRun, ::testing::ValuesIn(ShippedLevels()),
                         [](const ::testing::TestParamInfo<ShippedLevel>& info) {
                           return "mode" + std::to_string(info.param.mode) + "_level" +
                                  std::to_string(info.param.id);
                         });

}  // namespace
