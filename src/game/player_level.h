#pragma once
// Progress on one level of one mode, as the save record keeps it.

#include <cstdint>

#include "game/enums.h"

struct PlayerLevel {
  int32_t ID = 1;           // level id
  int32_t Coin = 0;         // read by nothing
  int64_t CurrentTime = 0;  // time of the last finish, whole seconds
  int64_t BestTime = 0;     // best finishing time, whole seconds; 0 = none yet
  int32_t CurrentStar = 0;  // best star rating, 0 to 3
  bool FirstTime = true;    // true until the level is recorded
  bool Unlock = false;      // open for play
  bool Current = false;     // the newest level unlocked
  LEVEL_MODE Mode = LEVEL_MODE::GT_STUNT;

  PlayerLevel() = default;
  explicit PlayerLevel(int32_t id, LEVEL_MODE mode = LEVEL_MODE::GT_STUNT) : ID(id), Mode(mode) {}

  bool operator==(const PlayerLevel&) const = default;
};
