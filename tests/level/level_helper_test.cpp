/*
 * Checks the arithmetic of a finished level and what it writes into the player's record. The tests
 * build small levels and records by hand and pass them to LevelHelper, whose RecordFinish changes
 * the given record in place. Only the coin reward needs an Engine, since it pays nothing until a
 * GameController exists.
 */
#include "level/level_helper.h"

#include <gtest/gtest.h>

#include "game/catalog_records.h"
#include "game/game_controller.h"
#include "game/player_model.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace {

// With the default limit of 100 seconds, a finish time reads directly as the percentage used.
LevelModel Level(int id, float time = 100, int baseGold = 100) {
  LevelModel l(id, "L" + std::to_string(id));
  l.levelTime = time;
  l.baseGold = baseGold;
  return l;
}

// One mode of five levels: level 5 is the last level of all.
LevelData FiveLevels() {
  LevelData data;
  LevelMode mode;
  mode.ID = 1;
  // IDs start at 1 and list positions at 0, so listLevels[3] in the tests below is level 4.
  for (int id = 1; id <= 5; ++id) mode.listLevels.push_back(Level(id));
  data.modes.push_back(mode);
  return data;
}

TEST(LevelHelper, StarsAndTimeBonusFollowTheShareOfTimeLeft) {
  struct Case {
    float time;  // seconds of a 100-second level
    int stars;
    int bonus;  // of 100 base coins
  };
  // The share left is (100 - time) / 100, and a share of exactly 0.6 or 0.3 still earns the higher
  // rating. Three, two and one stars pay twice, once and half the base coins.
  const Case cases[] = {
      {35.5f, 3, 200},                // r = 0.645
      {40, 3, 200},                   // r = 0.6 exactly in single precision
      {70, 2, 100},                   // r = 0.3 (0.300000012 as a float, compared in double)
      {71, 1, 50},     {130, 1, 50},  // over the limit
  };
  const LevelModel level = Level(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(LevelHelper::CalculateStar(level, c.time), c.stars);
    EXPECT_EQ(LevelHelper::BonusTime(level, c.time), c.bonus);
  }
  EXPECT_EQ(LevelHelper::BonusTime(Level(1, 100, 51), 80), 25);  // half, remainder dropped
}

TEST(LevelHelper, CoinRewardNeedsTheGameControllerAndDoublesCoinsWithTheMagnet) {
  LevelModel level = Level(1);
  level.collectedCoin = 15;
  // This has to run before the controller is created below, because the reward depends on
  // GameController::Instance.
  EXPECT_EQ(LevelHelper::collectGold(level, 30), 0);  // no game controller
  Engine engine;
  engine.CreateObject("GameController")->AddComponent<GameController>();
  ASSERT_NE(GameController::Instance, nullptr);
  // The parts are the base, the bonus for 70 percent of the time left, and 10 for each of 15
  // coins. The magnet doubles only the last part.
  EXPECT_EQ(LevelHelper::collectGold(level, 30), 100 + 200 + 150);
  level.magnet = true;
  EXPECT_EQ(LevelHelper::collectGold(level, 30), 100 + 200 + 300);
}

TEST(LevelHelper, FirstAndSecondFinishOfLevelFour) {
  const LevelData data = FiveLevels();
  PlayerModel p;
  p.currentLevel = 4;
  p.unlockLevel = 4;
  PlayerLevel four(4);
  four.Unlock = true;
  four.Current = true;
  p.SetLevelData(4, four);

  LevelHelper::RecordFinish(p, data, data.modes[0].listLevels[3], 35.5f);
  EXPECT_EQ(p.unlockLevel, 5);
  EXPECT_EQ(p.currentLevel, 5);
  const PlayerLevel five = p.GetLevel(5, LEVEL_MODE::GT_STUNT);
  EXPECT_TRUE(five.Unlock);
  EXPECT_TRUE(five.Current);
  PlayerLevel done = p.GetLevel(4, LEVEL_MODE::GT_STUNT);
  EXPECT_FALSE(done.Current);
  EXPECT_EQ(done.BestTime, 35);
  EXPECT_EQ(done.CurrentTime, 35);
  EXPECT_EQ(done.CurrentStar, 3);

  // Again, slower: unlockLevel stays, the faster time and the higher rating are kept.
  p.currentLevel = 4;
  // 75 seconds leave a share of 0.25, worth one star, so the 3 checked below can only come from
  // the first finish.
  LevelHelper::RecordFinish(p, data, data.modes[0].listLevels[3], 75);
  EXPECT_EQ(p.unlockLevel, 5);
  done = p.GetLevel(4, LEVEL_MODE::GT_STUNT);
  EXPECT_EQ(done.BestTime, 35);
  EXPECT_EQ(done.CurrentTime, 75);
  EXPECT_EQ(done.CurrentStar, 3);
  EXPECT_EQ(p.currentLevel, 5);
}

TEST(LevelHelper, TheLastLevelOfAllUnlocksNothing) {
  const LevelData data = FiveLevels();
  PlayerModel p;
  p.currentLevel = 5;
  p.unlockLevel = 5;
  const size_t entries = p.levels.size();
  LevelHelper::RecordFinish(p, data, data.modes[0].listLevels[4], 50);
  EXPECT_EQ(p.unlockLevel, 5);
  EXPECT_EQ(p.currentLevel, 5);
  EXPECT_EQ(p.levels.size(), entries + 1);  // level 5's own entry, no level 6
  const PlayerLevel last = p.GetLevel(5, LEVEL_MODE::GT_STUNT);
  EXPECT_TRUE(last.Unlock);
  EXPECT_EQ(last.BestTime, 50);
  EXPECT_EQ(last.CurrentStar, 2);
}

TEST(LevelHelper, ATimeThatIsNoNumberRecordsAsZeroSeconds) {
  const LevelData data = FiveLevels();
  PlayerModel p;
  p.currentLevel = 1;
  // Ordering comparisons with NaN are false, so no star threshold is met and the rating is 1,
  // although the stored time is 0.
  LevelHelper::RecordFinish(p, data, data.modes[0].listLevels[0], std::nanf(""));
  EXPECT_EQ(p.GetLevel(1, LEVEL_MODE::GT_STUNT).CurrentTime, 0);
  EXPECT_EQ(p.GetLevel(1, LEVEL_MODE::GT_STUNT).CurrentStar, 1);
}

}  // namespace
