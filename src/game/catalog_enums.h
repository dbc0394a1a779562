#pragma once
// Enumerations of the catalog, with the values the catalog and the save record store.
// PRICE_TYPE, UPGRADE_TYPE and LEVEL_MODE are shared with the save record (game/enums.h).

#include <cstdint>

// Which kind of item a list of the catalog holds.
enum class CUSTOM_TYPE : int32_t {
  NONE = 0,
  COLOR = 1,
  DECAL = 2,
  WHEEL = 3,
  VOLANT = 4,
  LANGUAGE = 5,
  MOREGAME = 6
};

// Which screen a reward table serves.
enum class REWARD_DATA_TYPE : int32_t { NONE = 0, DAILY = 1, GACHA = 2 };

// What a reward pays.
enum class REWARD_TYPE : int32_t {
  NONE = 0,
  GOLD = 1,
  GEM = 2,
  CAR = 3,
  COLOR = 4,
  DECAL = 5,
  WHEEL = 6,
  ADS = 7,
  MAGNET = 8
};
