/*
 * Finds catalog records by scanning their lists, and works out the current and next level from the
 * player's saved position. The saved mode and level are keys matched against `mode` and `levelId`,
 * not list indexes. The level lookups share the file-local helpers, and their mutable overloads
 * forward to the const ones. Results point into the catalog's vectors, so resizing a list can
 * leave them dangling.
 */
#include "game/catalog_records.h"

#include <limits>
#include <utility>

#include "game/date_time.h"
#include "game/player_model.h"

// ---- cars ------------------------------------------------------------------------------------

// Every step of a track costs the same, so the level the player has reached does not enter.
float CarModel::GetPriceUpgrade(int /*level*/, UPGRADE_TYPE type) const {
  for (const UpgradeItem& item : upgrades)
    if (item.type == type) return static_cast<float>(item.priceBase);
  // A car without this track gives 0, the same answer as a track priced at 0.
  return 0;
}

std::vector<UpgradeItem> CarModel::DefaultUpgrades() {
  // Sets only type and name; the remaining fields, price included, keep the UpgradeItem defaults.
  auto track = [](UPGRADE_TYPE type, const char* name) {
    UpgradeItem item;
    item.type = type;
    item.name = name;
    return item;
  };
  return {track(UPGRADE_TYPE::ACCEL, "Accel"), track(UPGRADE_TYPE::SPEED, "Speed"),
          track(UPGRADE_TYPE::GRIP, "Steer"), track(UPGRADE_TYPE::BRAKE, "Brake")};
}

// ---- paints, decals, wheel sets, steering wheels ---------------------------------------------

const CustomModel* CustomDatas::Find(int32_t id) const {
  for (const CustomModel& item : listItems)
    if (item.ID == id) return &item;
  return nullptr;
}

// ---- levels ----------------------------------------------------------------------------------

LevelModel::LevelModel(int32_t levelId_, std::string levelName_)
    : levelId(levelId_), levelName(std::move(levelName_)), firstTime(true) {}

// Leaves bestTime, currentStar, firstTime and unlock as they were.
void LevelModel::ResetLevel() {
  x2Coin = false;
  magnet = false;
  totalGold = 0;
  collectedCoin = 0;
  star = 0;
  currentTime = DateTime::UtcNow().ToUnixSeconds();
}

namespace {

const LevelMode* FirstModeWithMode(const std::vector<LevelMode>& modes, int32_t mode) {
  for (const LevelMode& m : modes)
    if (static_cast<int32_t>(m.mode) == mode) return &m;
  return nullptr;
}

const LevelModel* LevelWithId(const LevelMode& mode, int32_t levelId) {
  for (const LevelModel& level : mode.listLevels)
    if (level.levelId == levelId) return &level;
  return nullptr;
}

// The level with the smallest levelId above `after`; the first such in list order on a tie.
const LevelModel* SmallestIdAbove(const LevelMode& mode, int64_t after) {
  // `after` is 64-bit so that its minimum lies below every 32-bit id. With ids 3, 1, 2 and after =
  // 1, 3 is taken first, 1 is skipped and 2 replaces 3.
  const LevelModel* best = nullptr;
  for (const LevelModel& level : mode.listLevels)
    if (level.levelId > after && (!best || level.levelId < best->levelId)) best = &level;
  return best;
}

}  // namespace

const LevelModel* LevelData::CurrentLevel(const PlayerModel& player) const {
  // Without a saved level, the first listed level of the first listed mode is used, whatever
  // currentMode says.
  if (player.currentLevel <= 0) {
    if (modes.empty() || modes.front().listLevels.empty()) return nullptr;
    return &modes.front().listLevels.front();
  }
  const LevelMode* mode = FirstModeWithMode(modes, player.currentMode);
  return mode ? LevelWithId(*mode, player.currentLevel) : nullptr;
}

LevelModel* LevelData::CurrentLevel(const PlayerModel& player) {
  // as_const selects the const overload; without it this would call itself forever. Casting const
  // away is valid because this object is not const here.
  return const_cast<LevelModel*>(std::as_const(*this).CurrentLevel(player));
}

int LevelData::TotalLevel() const {
  size_t total = 0;
  for (const LevelMode& mode : modes) total += mode.listLevels.size();
  return static_cast<int>(total);
}

const LevelModel* LevelData::NextLevel(const PlayerModel& player) const {
  const LevelMode* current = FirstModeWithMode(modes, player.currentMode);
  if (current) {
    // Gaps in the ids are fine: from level 2 of 1, 2, 5 this gives 5.
    if (const LevelModel* next = SmallestIdAbove(*current, player.currentLevel)) return next;
  }
  // The last level of a mode leads into the following mode with the lowest ID.
  const LevelMode* following = nullptr;
  for (const LevelMode& m : modes) {
    if (static_cast<int32_t>(m.mode) <= player.currentMode) continue;
    // Candidates are filtered by `mode` but ranked by ID.
    if (!following || m.ID < following->ID) following = &m;
  }
  if (following) {
    if (const LevelModel* first = SmallestIdAbove(*following, std::numeric_limits<int64_t>::min()))
      return first;
  }
  // The last level of all: stay on it.
  return current ? LevelWithId(*current, player.currentLevel) : nullptr;
}

LevelModel* LevelData::NextLevel(const PlayerModel& player) {
  return const_cast<LevelModel*>(std::as_const(*this).NextLevel(player));
}
