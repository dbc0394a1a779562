#pragma once
// The garage screen's states, with their stored values.

#include <cstdint>

enum class GarageState : int32_t {
  Main = 0,
  Custom = 1,  // never entered
  Upgrade = 2,
  Color = 3,
  Decal = 4,
  Wheel = 5,
  Level = 6,  // never entered
};
