#pragma once
// Enumerations shared across the game, with the values the save record and the catalog store.

#include <cstdint>

// How a car or an item is obtained.
enum class PRICE_TYPE : int32_t { FREE = 0, GOLD = 1, GEM = 2, ADS = 3, LEVEL = 4, DAY = 5 };

// Which body finish a car shows.
enum class CAR_CUSTOM : int32_t { NONE = 0, COLOR = 1, DECAL = 2 };

enum class LEVEL_MODE : int32_t { GT_STUNT = 1, TORVOLT = 2, MULTI = 3 };

enum class UPGRADE_TYPE : int32_t { ACCEL = 0, SPEED = 1, GRIP = 2, BRAKE = 3 };

// The vehicle physics controller's control kind, stored in the save record as an int32.
enum class VehicleControlKind : int32_t {
  TouchButtons = 0,
  Tilt = 1,
  SteeringWheel = 2,
  Joystick = 3
};

// How a level run failed.
enum class FAIL_TYPE : int32_t { TIME_UP = 0, CRASH = 1, OUT_OF_ROAD = 2, STUCK = 3 };

// Why a rewarded advertisement is shown; the screen that asked for it checks it on completion.
enum class ADTYPE : int32_t {
  NONE = 0,
  DAILY = 1,
  FREE_SPIN = 2,
  AD_SPIN = 3,
  MAGNET_ROUTE = 4,
  X2_ROUTE = 5,
  MAGNET_INGAME = 6,
  X2_INGAME = 7,
  BONUS_FAIL = 8,
  BONUS_COMPLETE = 9,
  CLAIM_X3 = 10,
  CLAIM_CAR = 11,
  TRIAL_CAR = 12,
  REVIVE = 13,
  BUY_CAR = 14
};
