#pragma once
// The scene's holder of the catalog: answers the lookups that join the live save record's
// current choices to catalog entries. Reached through `Instance`; every caller tests it first.
// The catalog itself is a plain value (catalog.h) so that it also serves without an engine.

#include <cstdint>
#include <functional>
#include <utility>

#include "game/catalog.h"
#include "platform/core/component.h"

class PlayerModel;

class DataManager : public Component {
 public:
  static inline DataManager* Instance = nullptr;  // set by Awake; cleared when destroyed

  DataManager() = default;
  explicit DataManager(Catalog catalog_) : catalog(std::move(catalog_)) {}
  ~DataManager() override;

  // ---- the catalog -------------------------------------------------------------------------
  Catalog catalog;
  CarData& cars() { return catalog.cars; }
  LevelData& levelData() { return catalog.levelData; }  // per-run counters change in place
  const CustomDatas& wheels() const { return catalog.wheels; }
  const CustomDatas& decals() const { return catalog.decals; }
  const CustomDatas& volants() const { return catalog.volants; }
  const CustomDatas& colors() const { return catalog.colors; }

  // ---- the save record ---------------------------------------------------------------------
  // Where the live record comes from (the game controller's); asked again at the start of every
  // lookup that uses the record. Without a source, or while it answers null, those lookups
  // answer null.
  void SetPlayerSource(std::function<PlayerModel*()> source) { playerSource_ = std::move(source); }
  PlayerModel* _player = nullptr;  // the record as last refreshed

  // ---- cars --------------------------------------------------------------------------------
  const CarModel* GetCar(int32_t carId) const { return catalog.GetCar(carId); }
  const CarModel* CurrentCar();  // record's currentCar; <= 0: the first car
  const CarModel* GetCarUnlockLevel(int32_t levelId) const {  // LEVEL car priced levelId
    return catalog.GetCarUnlockLevel(levelId);
  }

  // ---- paints, decals, wheel sets, steering wheels -----------------------------------------
  const CustomModel* GetColor(int32_t colorId) const { return catalog.GetColor(colorId); }
  const CustomModel* GetDecal(int32_t decalId) const { return catalog.GetDecal(decalId); }
  const CustomModel* GetWheel(int32_t wheelId) const { return catalog.GetWheel(wheelId); }
  const CustomModel* CurrentWheel();   // record's id; <= 0: the first of the list
  const CustomModel* CurrentDecal();   // record's id; <= 0: the first of the list
  const CustomModel* CurrentVolant();  // record's id; <= 0: the first of the list
  const CustomModel* CurrentColor();   // owned currentColor, else the current car's base paint
  const CustomModel* BaseColor(int32_t carId) const { return catalog.BaseColor(carId); }
  const CustomModel* BaseDecal(int32_t carId) const { return catalog.BaseDecal(carId); }

  // ---- levels ------------------------------------------------------------------------------
  LevelMode* CurrentMode();    // mode whose ID is the record's currentMode
  LevelModel* CurrentLevel();  // levelData().CurrentLevel for the record
  LevelModel* NextLevel();     // levelData().NextLevel for the record
  int TotalLevel() const { return catalog.levelData.TotalLevel(); }

  // ---- hooks -------------------------------------------------------------------------------
  void Awake() override;      // becomes Instance; binds the catalog for upgrade prices
  void OnDestroy() override;  // lets go of both

 private:
  PlayerModel* RefreshPlayer();  // _player from the source

  std::function<PlayerModel*()> playerSource_;
};
