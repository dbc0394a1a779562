#pragma once
// One owned car in the save record: its upgrades and its body finish.

#include <cstdint>

#include "game/enums.h"

struct PlayerCar {
  int32_t carId = 1;     // catalog id of the car
  int32_t carLevel = 0;  // read by nothing
  int32_t accelLevel = 0;
  int32_t speedLevel = 0;
  int32_t gripLevel = 0;
  int32_t brakeLevel = 0;
  int32_t color = 0;                       // paint id last applied to this car
  int32_t decal = 0;                       // decal id last applied to this car
  int32_t wheel = 1;                       // wheel-set id last applied to this car
  CAR_CUSTOM carCusom = CAR_CUSTOM::NONE;  // which finish shows: none, the paint or the decal

  PlayerCar() = default;
  explicit PlayerCar(int32_t id) : carId(id) {}

  // ---- finish --------------------------------------------------------------------------------
  void SetColor(int32_t id) { color = id, carCusom = CAR_CUSTOM::COLOR; }  // paint shows
  void SetDecal(int32_t id) { decal = id, carCusom = CAR_CUSTOM::DECAL; }  // decal shows
  void SetWheel(int32_t id) { wheel = id; }

  // ---- one-step upgrades ---------------------------------------------------------------------
  void UpgradeCar() { ++carLevel; }
  void UpgradeAccel() { ++accelLevel; }
  void UpgradeSpeed() { ++speedLevel; }
  void UpgradeGrip() { ++gripLevel; }
  void UpgradeBrake() { ++brakeLevel; }

  bool operator==(const PlayerCar&) const = default;
};
