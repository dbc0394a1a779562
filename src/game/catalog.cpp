/*
 * Finds catalog entries by walking the lists in order, so the first match wins where ids repeat.
 * The current choices start from the player's ids and end in the same list searches as the plain
 * lookups. Results point into this catalog's own vectors, so they last only until those lists are
 * changed.
 */
#include "game/catalog.h"

#include <utility>

#include "game/player_model.h"

namespace {

// The record's current item: its id when above 0, else the first of the list.
const CustomModel* CurrentItem(const CustomDatas& list, int32_t id) {
  // A positive id that matches no item gives null, not the first item: 0 means the first, 7 means
  // item 7 or nothing.
  if (id > 0) return list.Find(id);
  return list.listItems.empty() ? nullptr : &list.listItems.front();
}

}  // namespace

// ---- cars ------------------------------------------------------------------------------------

const CarModel* Catalog::GetCar(int32_t carId) const {
  for (const CarModel& car : cars.listCars)
    if (car.carId == carId) return &car;
  return nullptr;
}

const CarModel* Catalog::CurrentCar(const PlayerModel& player) const {
  if (player.currentCar > 0) return GetCar(player.currentCar);
  return cars.listCars.empty() ? nullptr : &cars.listCars.front();
}

// For a LEVEL car the price holds the level's id, not an amount of money.
const CarModel* Catalog::GetCarUnlockLevel(int32_t levelId) const {
  for (const CarModel& car : cars.listCars)
    if (car.unlockType == PRICE_TYPE::LEVEL && car.price == levelId) return &car;
  return nullptr;
}

// ---- items -----------------------------------------------------------------------------------

const CustomModel* Catalog::GetColor(int32_t colorId) const {
  return colors.Find(colorId);
}
const CustomModel* Catalog::GetDecal(int32_t decalId) const {
  return decals.Find(decalId);
}
const CustomModel* Catalog::GetWheel(int32_t wheelId) const {
  return wheels.Find(wheelId);
}

const CustomModel* Catalog::CurrentWheel(const PlayerModel& player) const {
  return CurrentItem(wheels, player.currentWheel);
}
const CustomModel* Catalog::CurrentDecal(const PlayerModel& player) const {
  return CurrentItem(decals, player.currentDecal);
}
const CustomModel* Catalog::CurrentVolant(const PlayerModel& player) const {
  return CurrentItem(volants, player.currentVolant);
}

const CustomModel* Catalog::CurrentColor(const PlayerModel& player) const {
  // A paint the player does not own gives way to the current car's base paint. An owned id that is
  // no longer in the list does not: it gives null.
  if (player.HasColor(player.currentColor)) return colors.Find(player.currentColor);
  const CarModel* car = CurrentCar(player);
  return car ? colors.Find(car->baseColor) : nullptr;
}

const CustomModel* Catalog::BaseColor(int32_t carId) const {
  const CarModel* car = GetCar(carId);
  return car ? colors.Find(car->baseColor) : nullptr;
}

const CustomModel* Catalog::BaseDecal(int32_t carId) const {
  const CarModel* car = GetCar(carId);
  return car ? decals.Find(car->baseDecal) : nullptr;
}

// ---- levels ----------------------------------------------------------------------------------

const LevelMode* Catalog::CurrentMode(const PlayerModel& player) const {
  for (const LevelMode& mode : levelData.modes)
    if (mode.ID == player.currentMode) return &mode;
  return nullptr;
}

LevelMode* Catalog::CurrentMode(const PlayerModel& player) {
  // as_const selects the const overload; without it this method would call itself forever. Casting
  // const away is allowed because this overload runs on a non-const catalog.
  return const_cast<LevelMode*>(std::as_const(*this).CurrentMode(player));
}

// ---- for the save record's upgrade prices ----------------------------------------------------

const std::vector<UpgradeItem>* Catalog::GetCarUpgrades(int32_t carId) const {
  const CarModel* car = GetCar(carId);
  // Points into the car itself, nothing is copied.
  return car ? &car->upgrades : nullptr;
}
