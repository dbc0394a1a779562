/*
 * Resolves the player's current selections to catalog records. Each lookup fetches the player
 * afresh and gives null when there is none. Awake publishes this manager and its catalog globally,
 * and both OnDestroy and the destructor withdraw them.
 */
#include "game/data_manager.h"

#include "game/car_catalog.h"
#include "game/player_model.h"

DataManager::~DataManager() {
  // OnDestroy never runs for a manager that was never awake; nothing may keep pointing here.
  if (Instance == this) Instance = nullptr;
  if (BoundCarCatalog() == &catalog) BindCarCatalog(nullptr);
}

void DataManager::Awake() {
  // The manager that wakes last takes over both globals.
  Instance = this;
  BindCarCatalog(&catalog);
}

void DataManager::OnDestroy() {
  // If B woke after A, destroying A must leave B's registration in place, hence the comparisons.
  if (Instance == this) Instance = nullptr;
  if (BoundCarCatalog() == &catalog) BindCarCatalog(nullptr);
}

PlayerModel* DataManager::RefreshPlayer() {
  // An unset source counts as no player. Storing the result on each call replaces a pointer that
  // may be out of date.
  _player = playerSource_ ? playerSource_() : nullptr;
  return _player;
}

// ---- cars ------------------------------------------------------------------------------------

const CarModel* DataManager::CurrentCar() {
  PlayerModel* player = RefreshPlayer();
  return player ? catalog.CurrentCar(*player) : nullptr;
}

// ---- paints, decals, wheel sets, steering wheels ---------------------------------------------

const CustomModel* DataManager::CurrentWheel() {
  PlayerModel* player = RefreshPlayer();
  return player ? catalog.CurrentWheel(*player) : nullptr;
}

const CustomModel* DataManager::CurrentDecal() {
  PlayerModel* player = RefreshPlayer();
  return player ? catalog.CurrentDecal(*player) : nullptr;
}

const CustomModel* DataManager::CurrentVolant() {
  PlayerModel* player = RefreshPlayer();
  return player ? catalog.CurrentVolant(*player) : nullptr;
}

const CustomModel* DataManager::CurrentColor() {
  PlayerModel* player = RefreshPlayer();
  return player ? catalog.CurrentColor(*player) : nullptr;
}

// ---- levels ----------------------------------------------------------------------------------

LevelMode* DataManager::CurrentMode() {
  PlayerModel* player = RefreshPlayer();
  return player ? catalog.CurrentMode(*player) : nullptr;
}

LevelModel* DataManager::CurrentLevel() {
  PlayerModel* player = RefreshPlayer();
  return player ? catalog.CurrentLevel(*player) : nullptr;
}

LevelModel* DataManager::NextLevel() {
  PlayerModel* player = RefreshPlayer();
  // Past the last level this returns the current one again, so non-null does not prove there is a
  // further level. Writes through the pointer change the catalog's own record.
  return player ? catalog.levelData.NextLevel(*player) : nullptr;
}
