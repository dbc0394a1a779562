#pragma once
// The levels the game ships, as the catalog lists them, for tests that run over every track.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "game/catalog_loader.h"

namespace shipped {

inline const std::filesystem::path kAssets = STUNTLINE_SOURCE_ASSETS;

struct Level {
  std::string file;  // as the catalog names it
  float levelTime = 0;
};

inline void PrintTo(const Level& l, std::ostream* os) {
  *os << l.file;
}

// Every level of every mode, in catalog order; none when the catalog does not load.
inline std::vector<Level> CatalogLevels() {
  std::vector<Level> out;
  CatalogLoad load = LoadCatalog(kAssets / "catalog.json");
  if (!load.catalog) return out;
  for (const LevelMode& m : load.catalog->levelData.modes)
    for (const LevelModel& l : m.listLevels) out.push_back({l.trackFile, l.levelTime});
  return out;
}

}  // namespace shipped
