#pragma once
// LevelHelper: records a finished level in the save record and holds the reward arithmetic that
// the completion pop-up shares. The share of the time limit left is worked out in single
// precision; the 3-star bound is compared in single precision and the 2-star bound in double,
// so results on the bounds (40 s or 70 s of 100) come out as players have always seen them.

#include <cstdint>

struct LevelModel;
class PlayerModel;
struct LevelData;

class LevelHelper {
 public:
  static float TimeLeftShare(const LevelModel& level, float timeLevel);  // (limit - t) / limit
  static int CalculateStar(const LevelModel& level, float timeLevel);    // 1 to 3
  static int32_t BonusTime(const LevelModel& level, float timeLevel);    // coins for time left
  static int32_t collectGold(const LevelModel& level, float timeLevel);  // 0 without a game
                                                                         // controller
  // Records the finished run in the game controller's record and saves; nothing without one.
  // The level is the record's own currentLevel (the argument is kept for its callers).
  static void SetLevelData(const LevelModel& level, int currentLevel, float timeLevel);
  // The same on a given record and catalog (no save): what SetLevelData does.
  static void RecordFinish(PlayerModel& player, const LevelData& catalog, const LevelModel& level,
                           float timeLevel);
};
