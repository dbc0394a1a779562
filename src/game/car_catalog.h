#pragma once
// What the save record needs from the catalog of cars: the upgrade tracks of a car by its id.
// The catalog implements it; the start-up (and tests) bind the one in use.

#include <cstdint>
#include <vector>

#include "game/upgrade_item.h"

class ICarCatalog {
 public:
  virtual ~ICarCatalog() = default;
  // The car's upgrade tracks (acceleration, speed, grip, brakes); null when no car has the id.
  virtual const std::vector<UpgradeItem>* GetCarUpgrades(int32_t carId) const = 0;
};

void BindCarCatalog(const ICarCatalog* catalog);  // null unbinds; not owned
const ICarCatalog* BoundCarCatalog();             // null while none is bound
