/*
 * Turns the time left into stars and coins, and writes a finished run into the player's record.
 * CalculateStar and BonusTime both start from TimeLeftShare and use the same two bounds, so a
 * change to one must be made in the other or stars and coins drift apart. SetLevelData finds the
 * record and catalog, lets RecordFinish do the work and then saves.
 */
#include "level/level_helper.h"

#include <cmath>
#include <limits>

#include "game/catalog_records.h"
#include "game/data_manager.h"
#include "game/game_controller.h"
#include "game/player_model.h"
#include "game/utility.h"

// Needs a levelTime other than 0. Past the limit the share turns negative, which falls into the
// lowest band.
float LevelHelper::TimeLeftShare(const LevelModel& level, float timeLevel) {
  return (level.levelTime - timeLevel) / level.levelTime;
}

// With a limit of 100 s, 40 s leaves 0.6 and gives 3 stars, 41 s leaves 0.59 and gives 2, and 71 s
// leaves 0.29 and gives 1.
int LevelHelper::CalculateStar(const LevelModel& level, float timeLevel) {
  const float r = TimeLeftShare(level, timeLevel);
  if (r >= 0.6f) return 3;
  if (static_cast<double>(r) >= 0.3) return 2;
  return 1;
}

int32_t LevelHelper::BonusTime(const LevelModel& level, float timeLevel) {
  const float r = TimeLeftShare(level, timeLevel);
  if (r >= 0.6f) return 2 * level.baseGold;
  if (static_cast<double>(r) >= 0.3) return level.baseGold;
  return level.baseGold / 2;
}

// Example: baseGold 100, 40 s used of 100 and 3 coins give 100 + 200 + 30 = 330, or 360 with the
// magnet, which raises each coin from 10 to 20.
int32_t LevelHelper::collectGold(const LevelModel& level, float timeLevel) {
  if (!GameController::Instance) return 0;
  return level.baseGold + BonusTime(level, timeLevel) +
         (level.magnet ? 20 : 10) * level.collectedCoin;
}

void LevelHelper::RecordFinish(PlayerModel& player, const LevelData& catalog,
                               const LevelModel& level, float timeLevel) {
  const int32_t currentLevel = player.currentLevel;
  // A local copy: the changes below reach the record only through SetLevelData.
  PlayerLevel entry = player.GetLevel(currentLevel, static_cast<LEVEL_MODE>(player.currentMode));
  // Whole seconds, truncated; a time that is no number of seconds at all records as 0 rather
  // than as whatever the conversion would make of it.
  int64_t t = 0;
  // The upper bound keeps the conversion inside int64_t, whose largest value is about 9.22e18;
  // converting a larger float is undefined.
  if (std::isfinite(timeLevel) && timeLevel > 0)
    t = timeLevel < 9.0e18f ? static_cast<int64_t>(timeLevel) : std::numeric_limits<int64_t>::max();
  entry.CurrentTime = t;
  entry.Unlock = true;
  // A BestTime of 0 means none yet. A run of 35.9 s counts as 35.
  if (t < entry.BestTime || entry.BestTime == 0) entry.BestTime = t;
  const int stars = CalculateStar(level, timeLevel);
  if (entry.CurrentStar == 0 || entry.CurrentStar < stars) entry.CurrentStar = stars;

  const int total = catalog.TotalLevel();
  if (entry.ID < total) {
    PlayerLevel next = player.GetLevel(entry.ID + 1, entry.Mode);
    // Counted only on the first unlock, so finishing the same level again does not raise
    // unlockLevel.
    if (!next.Unlock) player.unlockLevel += 1;
    next.Unlock = true;
    next.Current = true;
    entry.Current = false;
    player.SetLevelData(entry.ID + 1, next);
  }
  player.SetLevelData(currentLevel, entry);
  if (entry.ID < total) {
    // Done last, after both entries are stored. If the catalog returns no next level, currentLevel
    // stays as it was.
    if (const LevelModel* next = catalog.NextLevel(player)) player.currentLevel = next->levelId;
  }
}

void LevelHelper::SetLevelData(const LevelModel& level, int /*currentLevel*/, float timeLevel) {
  GameController* game = GameController::Instance;
  if (!game) return;
  // Without the catalog the run is still recorded; only the unlock of a next level waits for it.
  static const LevelData kNoLevels;
  const LevelData& catalog = DataManager::Instance ? DataManager::Instance->levelData() : kNoLevels;
  RecordFinish(game->_player, catalog, level, timeLevel);
  Utility::SaveGameData(game->_player);
}
