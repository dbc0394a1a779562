#pragma once
// One upgrade track of a catalog car.

#include <cstdint>
#include <string>

#include "game/enums.h"

struct UpgradeItem {
  UPGRADE_TYPE type = UPGRADE_TYPE::ACCEL;   // which stat
  std::string name;                          // shown name (upper case)
  int32_t maxLevel = 3;                      // number of steps; a track at maxLevel is full
  int32_t baseValue = 10;                    // stat points each step adds to the shown stat
  PRICE_TYPE updateType = PRICE_TYPE::FREE;  // read by nothing
  int32_t priceBase = 500;                   // coins for each step; every step costs the same
  int32_t priceStep = 0;                     // the rest are read by no game path
  float priceScale = 0;
  int32_t _price = 0;
  float valueBase = 0;
  float valueMax = 0;
  int32_t rewardPointBase = 0;
};
