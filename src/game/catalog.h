#pragma once
// The whole catalog as one plain value, with the lookups that join the save record's current
// choices to catalog entries. DataManager holds one in the game; tests and command-line tools
// load their own (catalog_loader.h) and need no engine.
//
// Lookups answer null when nothing matches. The current car, wheel set, decal and steering
// wheel fall back to the first entry of their list when the record's id is 0 or below.

#include <cstdint>
#include <vector>

#include "game/car_catalog.h"
#include "game/catalog_records.h"

class PlayerModel;

struct Catalog final : ICarCatalog {
  CarData cars;
  LevelData levelData;
  CustomDatas wheels{CUSTOM_TYPE::WHEEL, {}};
  CustomDatas decals{CUSTOM_TYPE::DECAL, {}};
  CustomDatas volants{CUSTOM_TYPE::VOLANT, {}};          // steering wheels
  CustomDatas colors{CUSTOM_TYPE::COLOR, {}};            // paints
  RewardData dailyRewards{REWARD_DATA_TYPE::DAILY, {}};  // one per login day
  GachaData spinRewards;                                 // the spin wheel's sectors
  LanguageData languages;

  // ---- cars --------------------------------------------------------------------------------
  const CarModel* GetCar(int32_t carId) const;                  // first car with that id
  const CarModel* CurrentCar(const PlayerModel& player) const;  // id <= 0: the first car
  const CarModel* GetCarUnlockLevel(int32_t levelId) const;     // LEVEL car priced levelId

  // ---- items -------------------------------------------------------------------------------
  const CustomModel* GetColor(int32_t colorId) const;
  const CustomModel* GetDecal(int32_t decalId) const;
  const CustomModel* GetWheel(int32_t wheelId) const;
  const CustomModel* CurrentWheel(const PlayerModel& player) const;   // id <= 0: the first
  const CustomModel* CurrentDecal(const PlayerModel& player) const;   // id <= 0: the first
  const CustomModel* CurrentVolant(const PlayerModel& player) const;  // id <= 0: the first
  const CustomModel* CurrentColor(const PlayerModel& player) const;   // owned paint, else base
  const CustomModel* BaseColor(int32_t carId) const;                  // the car's baseColor paint
  const CustomModel* BaseDecal(int32_t carId) const;                  // the car's baseDecal decal

  // ---- levels (the per-run counters of a level change, so these hand out mutable ones) ------
  LevelMode* CurrentMode(const PlayerModel& player);  // mode whose ID is currentMode
  const LevelMode* CurrentMode(const PlayerModel& player) const;
  LevelModel* CurrentLevel(const PlayerModel& player) { return levelData.CurrentLevel(player); }
  const LevelModel* CurrentLevel(const PlayerModel& player) const {
    return levelData.CurrentLevel(player);
  }

  // ---- for the save record's upgrade prices ------------------------------------------------
  const std::vector<UpgradeItem>* GetCarUpgrades(int32_t carId) const override;
};
