#pragma once
// Reads the catalog from assets/catalog.json and checks it whole before handing it out: a bad
// file gives one message naming the file, the JSON path and the problem, and no catalog at all.
//
// Enumerations are written by name ("GOLD", "ACCEL", "TORVOLT"), colours as "#RRGGBB" or
// "#RRGGBBAA". Fields left out keep the record's default; unknown fields are refused, so a
// misspelt name cannot silently fall back to a default. The file must hold what the game relies
// on: car 1, wheel set 1, steering wheel 1, mode 1 with level 1, every car's base paint and base
// decal, four upgrade tracks per car in the order ACCEL, SPEED, GRIP, BRAKE, each mode's ID equal
// to its mode, levels numbered 1, 2, 3... in each mode.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "game/catalog.h"

struct CatalogLoad {
  std::optional<Catalog> catalog;  // set only when the whole file is valid
  std::string error;               // "<file>: <json path>: <problem>" when catalog is empty
};

CatalogLoad LoadCatalog(const std::filesystem::path& file);  // reads and checks the file
// Checks `text` as if it were the file `fileName` (tests and tools that hold the text already).
CatalogLoad ParseCatalog(std::string_view text, const std::string& fileName);
