/*
 * Keeps one process-wide pointer; each bind replaces the one before.
 */
#include "game/car_catalog.h"

namespace {
const ICarCatalog* gCatalog = nullptr;
}

void BindCarCatalog(const ICarCatalog* catalog) {
  gCatalog = catalog;
}
const ICarCatalog* BoundCarCatalog() {
  return gCatalog;
}
