#include "level/level_controller.h"

#include <gtest/gtest.h>

#include "game/catalog_records.h"
#include "level/level_test_support.h"
#include "level/track_objects.h"
#include "platform/core/log.h"
#include "platform/tween/tween.h"
#include "scenes/scene_helper.h"

namespace {

// ---- building and the countdown ------------------------------------------------------------

TEST(LevelFlow, BuildsTheLevelWithAFrozenCarReleasedAfterTheCountdown) {
  LevelWorld w;
  LevelController* level = w.StartLevel();
  ASSERT_EQ(LevelController::Instance, level);
  ASSERT_TRUE(level->buildError.empty()) << level->buildError;
  ASSERT_NE(level->levelModel, nullptr);
  EXPECT_EQ(level->currentLevel, 1);
  EXPECT_NE(level->transform().Find("Level"), nullptr);
  ASSERT_NE(w.car(), nullptr);
  EXPECT_TRUE(w.frozen());
  EXPECT_FALSE(w.car()->engineRunning);
  EXPECT_TRUE(level->countTime);  // already true: the HUD starts it at the first throttle
  EXPECT_TRUE(level->checkCrash);

  w.engine().RunSeconds(5.3f);  // 5.3 s after the start
  EXPECT_TRUE(w.frozen());
  w.engine().RunSeconds(0.4f);
  EXPECT_FALSE(w.frozen());
  EXPECT_TRUE(w.car()->engineRunning);

  // The controller goes with its scene, and so does the static handle to it.
  w.engine().Destroy(&level->gameObject());
  w.engine().RunFrames(1);
  EXPECT_EQ(LevelController::Instance, nullptr);
}

TEST(LevelFlow, ALevelThatCannotBeBuiltEndsInTheGarageWithAMessage) {
  struct Case {
    const char* name;
    int level;       // the record's currentLevel
    bool trackless;  // the level's track has no StartPoint
    const char* why;
  };
  const Case cases[] = {
      {"no catalog entry", 99, false, "no level 99"},
      {"no start point", 1, true, "no \"StartPoint\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelWorld w([&](PlayerModel& p) { p.currentLevel = c.level; });
    if (c.trackless)
      w.data->levelData().modes[0].listLevels[0].levelSource = {"Track", [](GameObject&) {}};
    w.engine().CreateObject("SceneHelper")->AddComponent<SceneHelper>();
    w.engine().scenes().Register(
        "2_GarageScene", [](Engine& e, Scene&) { e.CreateObject("GarageRoot"); }, 1);
    LogCapture log;
    LevelController* level = w.StartLevel();
    EXPECT_NE(level->buildError.find(c.why), std::string::npos) << level->buildError;
    EXPECT_TRUE(log.Contains("the level cannot be played"));
    EXPECT_EQ(w.car(), nullptr);
    w.engine().RunSeconds(2);
    EXPECT_NE(w.engine().Find("GarageRoot"), nullptr);
  }
}

// ---- crashes, revives and failures ---------------------------------------------------------

TEST(LevelFlow, FourFailZonesWithMaxRevive3OfferThreeRevivesThenFailOutOfRoad) {
  LevelWorld w;
  LevelController* level = w.StartLevel();
  w.RunCountdown();
  ASSERT_FALSE(w.frozen());
  for (int crash = 1; crash <= 3; ++crash) {
    SCOPED_TRACE(crash);
    w.PlaceCar(kFailZone);
    w.engine().RunFrames(3);
    EXPECT_TRUE(w.frozen());
    EXPECT_FALSE(level->checkCrash);
    level->CrashCar();  // a second hit while the first is handled changes nothing
    w.engine().RunSeconds(1.1f);
    EXPECT_TRUE(w.Shown(w.ui->manager->ReviveAds));
    EXPECT_EQ(level->numberRevive, crash);
    EXPECT_FALSE(level->runEnded());
    // The revive pop-up's reward: back at the start (no checkpoint passed), driving 0.3 s later.
    level->LoadCheckPoint();
    w.ui->manager->HidePopup(false);
    w.engine().RunSeconds(0.4f);
    EXPECT_FALSE(w.frozen());
    EXPECT_LT(Vector3::Distance(w.car()->transform().position(), Vector3::zero()), 1.0f);
  }
  w.PlaceCar(kFailZone);
  w.engine().RunSeconds(1.1f);
  EXPECT_FALSE(w.Shown(w.ui->manager->ReviveAds));
  EXPECT_TRUE(level->runEnded());
  EXPECT_EQ(level->failType, FAIL_TYPE::OUT_OF_ROAD);
  EXPECT_EQ(level->levelModel->totalGold, 50);  // half of the level's 100 base coins
  w.engine().RunSeconds(2.1f);
  EXPECT_TRUE(w.Shown(w.ui->manager->Fail));

  // A failed run cannot be respawned into a second payment.
  level->LoadCheckPoint();
  level->PauseCar(false);
  w.engine().RunSeconds(0.5f);
  EXPECT_TRUE(w.frozen());
}

TEST(LevelFlow, FailPayIsHalfTheBaseGoldRoundedDown) {
  LevelWorld w;
  w.data->levelData().modes[0].listLevels[0].baseGold = 51;
  LevelController* level = w.StartLevel();
  level->FailLevel(FAIL_TYPE::TIME_UP);
  EXPECT_EQ(level->levelModel->totalGold, 25);
  EXPECT_EQ(level->failType, FAIL_TYPE::TIME_UP);
  level->FailLevel(FAIL_TYPE::STUCK);  // a run fails once
  EXPECT_EQ(level->failType, FAIL_TYPE::TIME_UP);
}

TEST(LevelFlow, APassedCheckpointIsTheRespawnPointOneUnitUp) {
  LevelWorld w;
  LevelController* level = w.StartLevel();
  w.RunCountdown();
  w.PlaceCar(kCheckPoint);
  w.engine().RunFrames(3);
  ASSERT_TRUE(level->lastCheckpoint);
  const Vector3 respawn = level->lastCheckpoint->transform().position();
  EXPECT_NEAR(respawn.y, 1, 1e-4);
  EXPECT_NEAR(respawn.z, 40, 1e-4);
  w.PlaceCar({0, 0, 120});
  level->LoadCheckPoint();  // the HUD's respawn button
  EXPECT_TRUE(w.frozen());
  w.engine().RunSeconds(0.35f);
  EXPECT_FALSE(w.frozen());
  EXPECT_LT(Vector3::Distance(w.car()->transform().position(), respawn), 1.0f);
}

// ---- the pause pop-up ----------------------------------------------------------------------

TEST(LevelFlow, ResumingGivesBackTheStateFromBeforeThePause) {
  {
    SCOPED_TRACE("during the countdown");
    LevelWorld w;
    LevelController* level = w.StartLevel();
    w.engine().RunSeconds(2);
    level->PauseCar(true);
    w.engine().RunSeconds(1);
    level->PauseCar(false);
    EXPECT_TRUE(w.frozen());  // not released before the countdown ends
    EXPECT_FALSE(w.car()->engineRunning);
    w.engine().RunSeconds(2.7f);
    EXPECT_FALSE(w.frozen());
  }
  {
    SCOPED_TRACE("while driving");
    LevelWorld w;
    LevelController* level = w.StartLevel();
    w.RunCountdown();
    level->PauseCar(true);
    EXPECT_TRUE(w.frozen());
    EXPECT_FALSE(level->countTime);
    EXPECT_FALSE(w.car()->playerControl);
    level->PauseCar(false);
    EXPECT_FALSE(w.frozen());
    EXPECT_TRUE(level->countTime);
    EXPECT_TRUE(level->checkCrash);
    EXPECT_TRUE(w.car()->playerControl);
  }
  {
    SCOPED_TRACE("during a respawn");
    LevelWorld w;
    LevelController* level = w.StartLevel();
    w.RunCountdown();
    level->LoadCheckPoint();
    level->PauseCar(true);
    w.engine().RunSeconds(0.5f);  // the respawn's release falls inside the pause
    EXPECT_TRUE(w.frozen());
    level->PauseCar(false);
    EXPECT_FALSE(w.frozen());
    EXPECT_TRUE(level->checkCrash);
  }
}

// ---- the finish ----------------------------------------------------------------------------

TEST(LevelFlow, TheFinishLineWinsTheRunAndRecordsIt) {
  LevelWorld w;
  LevelController* level = w.StartLevel();
  w.RunCountdown();
  level->timeLevel = 20;  // as the HUD's timer counts it
  // A camera's shot outside the level and a pick-up's spin on the track, both running.
  GameObject* shot = w.engine().CreateObject("FinishShot");
  Tweens(w.engine()).LocalMoveTo(shot->transform(), {0, 0, 100}, 100);
  GameObject* coin = &level->GetComponentInChildren<Coin>()->gameObject();
  Tweens(w.engine())
      .LocalMoveTo(coin->transform(), coin->transform().localPosition() + Vector3{0, 50, 0}, 100);
  w.PlaceCar({0, 0.5f, 200});
  w.engine().RunFrames(3);
  ASSERT_TRUE(level->finished());
  EXPECT_FALSE(level->checkCrash);
  EXPECT_FALSE(level->countTime);
  ASSERT_NE(w.action(), nullptr);
  EXPECT_TRUE(w.action()->animationFinish);

  // Nothing fails a won run during the drift.
  w.PlaceCar(kFailZone);
  level->CrashCar();
  level->FailLevel(FAIL_TYPE::STUCK);
  level->FailLevel(FAIL_TYPE::TIME_UP);
  w.engine().RunSeconds(1.5f);
  EXPECT_FALSE(w.Shown(w.ui->manager->ReviveAds));
  EXPECT_FALSE(w.Shown(w.ui->manager->Fail));
  EXPECT_EQ(level->numberRevive, 0);

  w.engine().RunSeconds(2.2f);  // finish mode's 2.4 s and the sequence's first second
  const PlayerModel& p = w.player();
  EXPECT_TRUE(p.completeLevel);
  const PlayerLevel done = p.GetLevel(1, LEVEL_MODE::GT_STUNT);
  EXPECT_TRUE(done.Unlock);
  EXPECT_EQ(done.BestTime, 20);
  EXPECT_EQ(done.CurrentStar, 3);  // 40 of 60 seconds left
  EXPECT_TRUE(p.GetLevel(2, LEVEL_MODE::GT_STUNT).Unlock);
  EXPECT_EQ(p.unlockLevel, 2);
  EXPECT_EQ(p.currentLevel, 2);
  std::optional<PlayerModel> stored = w.world.Stored();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->currentLevel, 2);
  EXPECT_EQ(stored->GetLevel(1, LEVEL_MODE::GT_STUNT).BestTime, 20);
  // From the finish sequence on the track stands still; the shot goes on.
  const float shotAt = shot->transform().localPosition().z;
  const float coinAt = coin->transform().localPosition().y;
  w.engine().RunSeconds(3.1f);
  EXPECT_TRUE(w.Shown(w.ui->manager->Complete));
  EXPECT_GT(shot->transform().localPosition().z, shotAt + 2);
  EXPECT_FLOAT_EQ(coin->transform().localPosition().y, coinAt);
  EXPECT_TRUE(w.frozen());

  // The replay is of the level just played, not of the one the record now points to.
  level->Replay();
  EXPECT_EQ(w.player().currentLevel, 1);
  EXPECT_EQ(w.player().currentMode, 1);
}

}  // namespace
