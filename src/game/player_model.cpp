/*
 * Reads and edits the save record's levels, cars, finishes and upgrades. Changes to the current
 * car go through EntryForChange, which finds its listCar entry or refuses, so the record's
 * selected ids and the car's own copy change together. Upgrades write the save at once; the other
 * changes stay in memory until a caller saves. Upgrade prices come from the bound car catalog, not
 * from the record.
 */
#include "game/player_model.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "game/car_catalog.h"
#include "game/utility.h"

namespace {

bool Contains(const std::vector<int32_t>& list, int32_t id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// Keeps the ownership lists free of duplicates and in unlock order, so unlocking twice is
// harmless.
void AppendOnce(std::vector<int32_t>& list, int32_t id) {
  if (!Contains(list, id)) list.push_back(id);
}

const char* UpgradeName(UPGRADE_TYPE type) {
  switch (type) {
    case UPGRADE_TYPE::ACCEL:
      return "ACCEL";
    case UPGRADE_TYPE::SPEED:
      return "SPEED";
    case UPGRADE_TYPE::GRIP:
      return "GRIP";
    case UPGRADE_TYPE::BRAKE:
      return "BRAKE";
  }
  // Reached only by a value cast from outside the enumeration.
  return "?";
}

}  // namespace

PlayerLevel PlayerModel::DefaultLevel() {
  PlayerLevel level(1, LEVEL_MODE::GT_STUNT);
  // A new PlayerLevel is locked, so the first level has to be opened explicitly.
  level.Unlock = true;
  return level;
}

// Sets the spins instead of adding to them, so unused ones don't carry over. CheckDailyLogin calls
// this on the first start of a later day and saves afterwards.
void PlayerModel::ResetDaily() {
  adsSpin = 5;
  freeSpin = 1;
}

// Returns a copy, and for an unrecorded level a fresh locked one that isn't added to the list.
// Changes reach the record only through SetLevelData.
PlayerLevel PlayerModel::GetLevel(int32_t _levelId, LEVEL_MODE _mode) const {
  for (const PlayerLevel& level : levels)
    if (level.ID == _levelId && level.Mode == _mode) return level;
  return PlayerLevel(_levelId, _mode);
}

// The match uses the id argument and the data's mode, but the whole entry is replaced. The data's
// own ID must therefore equal the argument, or later lookups miss it.
void PlayerModel::SetLevelData(int32_t _levelId, const PlayerLevel& _levelData) {
  for (PlayerLevel& level : levels) {
    if (level.ID == _levelId && level.Mode == _levelData.Mode) {
      level = _levelData;
      return;
    }
  }
  levels.push_back(_levelData);
}

// The pointer leads into listCar, so don't hold it across changes to that list. With duplicate ids
// the first entry wins.
const PlayerCar* PlayerModel::FindCar(int32_t carId) const {
  for (const PlayerCar& car : listCar)
    if (car.carId == carId) return &car;
  return nullptr;
}

bool PlayerModel::HasCar(int32_t carId) const {
  // Car 1 counts as owned even when it has no entry, so true doesn't promise that FindCar finds
  // one.
  return carId == 1 || FindCar(carId) != nullptr;
}

const PlayerCar* PlayerModel::CurrentCar() const {
  return FindCar(currentCar);
}

PlayerCar* PlayerModel::CurrentCar() {
  // Casting const away is allowed here because this overload runs only on a non-const record.
  return const_cast<PlayerCar*>(FindCar(currentCar));
}

// Gives the entry to change, or null when the caller must leave the record as it is. `operation`
// only labels the log lines.
PlayerCar* PlayerModel::EntryForChange(const char* operation) {
  if (PlayerCar* car = CurrentCar()) return car;
  if (currentCar == 1) {
    // The starter car is owned without an entry; a damaged or hand-edited record can lack it.
    spdlog::warn("{}: car 1 had no entry in listCar; adding one", operation);
    // The new entry starts with all upgrades at 0, wheel set 1 and no finish.
    listCar.emplace_back(1);
    return &listCar.back();
  }
  spdlog::error("{}: current car {} is not in listCar; nothing changed", operation, currentCar);
  return nullptr;
}

void PlayerModel::SetWheel(int32_t wheelID) {
  // The entry is fetched before currentWheel is written; the other order would select a wheel no
  // car carries when the lookup fails.
  if (PlayerCar* car = EntryForChange("SetWheel")) {
    currentWheel = wheelID;
    car->SetWheel(wheelID);
  }
}

void PlayerModel::SetColor(int32_t colorID) {
  if (PlayerCar* car = EntryForChange("SetColor")) {
    currentColor = colorID;
    // Also switches the car's visible finish to paint. The stored decal id stays, and SetDecal
    // does the reverse.
    car->SetColor(colorID);
  }
}

void PlayerModel::SetDecal(int32_t decalID) {
  if (PlayerCar* car = EntryForChange("SetDecal")) {
    currentDecal = decalID;
    car->SetDecal(decalID);
  }
}

bool PlayerModel::HasWheel(int32_t id) const {
  return Contains(listWheel, id);
}
bool PlayerModel::HasColor(int32_t id) const {
  return Contains(listColor, id);
}
bool PlayerModel::HasDecal(int32_t id) const {
  return Contains(listDecal, id);
}
// Adds ownership only; the selected wheel set doesn't change.
void PlayerModel::UnlockWheel(int32_t id) {
  AppendOnce(listWheel, id);
}
void PlayerModel::UnlockColor(int32_t id) {
  AppendOnce(listColor, id);
}
void PlayerModel::UnlockDecal(int32_t id) {
  AppendOnce(listDecal, id);
}

int PlayerModel::GetLevelAccel(int32_t carId) const {
  const PlayerCar* car = FindCar(carId);
  // A car without an entry reads as level 0, which also covers a starter car missing from the
  // list.
  return car ? car->accelLevel : 0;
}
int PlayerModel::GetLevelSpeed(int32_t carId) const {
  const PlayerCar* car = FindCar(carId);
  return car ? car->speedLevel : 0;
}
int PlayerModel::GetLevelGrip(int32_t carId) const {
  const PlayerCar* car = FindCar(carId);
  return car ? car->gripLevel : 0;
}
int PlayerModel::GetLevelBrake(int32_t carId) const {
  const PlayerCar* car = FindCar(carId);
  return car ? car->brakeLevel : 0;
}

// The price is the item's base price and doesn't depend on the level reached. Each failure is
// logged and answers 0, so a caller can't tell it from a price of 0.
float PlayerModel::UpgradePrice(int32_t carId, UPGRADE_TYPE type) const {
  const ICarCatalog* catalog = BoundCarCatalog();
  if (!catalog) {
    spdlog::error("upgrade price of car {}: no car catalog is bound", carId);
    return 0;
  }
  const std::vector<UpgradeItem>* upgrades = catalog->GetCarUpgrades(carId);
  if (!upgrades) {
    spdlog::error("upgrade price: the catalog has no car {}", carId);
    return 0;
  }
  for (const UpgradeItem& item : *upgrades)
    if (item.type == type) return static_cast<float>(item.priceBase);
  spdlog::error("upgrade price: car {} has no {} upgrade", carId, UpgradeName(type));
  return 0;
}

float PlayerModel::GetPriceAccel(int32_t carId) const {
  return UpgradePrice(carId, UPGRADE_TYPE::ACCEL);
}
float PlayerModel::GetPriceSpeed(int32_t carId) const {
  return UpgradePrice(carId, UPGRADE_TYPE::SPEED);
}
float PlayerModel::GetPriceGrip(int32_t carId) const {
  return UpgradePrice(carId, UPGRADE_TYPE::GRIP);
}
float PlayerModel::GetPriceBrake(int32_t carId) const {
  return UpgradePrice(carId, UPGRADE_TYPE::BRAKE);
}

// Raises the current car by one step. No coins are taken and no upper limit is applied here.
void PlayerModel::UpgradeAccel() {
  if (PlayerCar* car = EntryForChange("UpgradeAccel")) {
    car->UpgradeAccel();
    // Saves the whole record, including other unsaved changes, and only after the step has been
    // made.
    Utility::SaveGameData(*this);
  }
}
void PlayerModel::UpgradeSpeed() {
  if (PlayerCar* car = EntryForChange("UpgradeSpeed")) {
    car->UpgradeSpeed();
    Utility::SaveGameData(*this);
  }
}
void PlayerModel::UpgradeGrip() {
  if (PlayerCar* car = EntryForChange("UpgradeGrip")) {
    car->UpgradeGrip();
    Utility::SaveGameData(*this);
  }
}
void PlayerModel::UpgradeBrake() {
  // With no entry to change, the level stays and nothing is saved.
  if (PlayerCar* car = EntryForChange("UpgradeBrake")) {
    car->UpgradeBrake();
    Utility::SaveGameData(*this);
  }
}
