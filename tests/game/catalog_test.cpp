// The catalog's lookups, the next-level rules, the records' own operations and the scene's
// DataManager, on small catalogs built here.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/catalog.h"
#include "game/data_manager.h"
#include "game/date_time.h"
#include "game/player_model.h"
#include "platform/core/core.h"

namespace {

// Safe as a marker because the ids and the mode * 100 + levelId numbers built here are all
// positive, so -1 can't be mistaken for a found entry.
constexpr int kNone = -1;  // a lookup answered null

// Sets just the fields that the lookups under test read; the rest, the upgrade tracks among them,
// keep the CarModel defaults. baseColor and baseDecal are ids into the catalog's colour and decal
// lists, not positions in them.
CarModel Car(int32_t id, PRICE_TYPE unlock, int32_t price, int32_t baseColor, int32_t baseDecal) {
  CarModel c;
  c.carId = id;
  c.unlockType = unlock;
  c.price = price;
  c.baseColor = baseColor;
  c.baseDecal = baseDecal;
  return c;
}

// Keeps the ids in the order given. That order matters, because a record holding 0 is answered
// with the first entry of the list.
CustomDatas Items(CUSTOM_TYPE type, std::vector<int32_t> ids) {
  CustomDatas list{type, {}};
  for (int32_t id : ids) {
    CustomModel m;
    m.ID = id;
    list.listItems.push_back(m);
  }
  return list;
}

// The ID and the mode value are separate arguments so that a test can make them disagree. Each
// level also gets the mode value, since Id(const LevelModel*) reads it from the level and not from
// the list that holds it.
LevelMode Mode(int32_t id, LEVEL_MODE mode, std::vector<int32_t> levelIds) {
  LevelMode m;
  m.ID = id;
  m.mode = mode;
  for (int32_t levelId : levelIds) {
    LevelModel l(levelId, "L" + std::to_string(levelId));
    l.levelMode = mode;
    m.listLevels.push_back(l);
  }
  return m;
}

// The first entries of each list are deliberately not id 1, so "the first of the list" and "the
// one with id 1" give different answers.
Catalog ItemsCatalog() {
  Catalog c;
  // Car 3 and car 4 share the price 5 but differ in unlock type, so an unlock-level lookup that
  // compared prices alone would stop at car 3. Car 4's base paint 9 is left out of the colours
  // below, which gives the missing-paint cases something to miss.
  c.cars.listCars = {Car(3, PRICE_TYPE::GOLD, 5, 2, 3), Car(1, PRICE_TYPE::FREE, 0, 1, 2),
                     Car(4, PRICE_TYPE::LEVEL, 5, 9, 2), Car(5, PRICE_TYPE::LEVEL, 7, 1, 3)};
  c.colors = Items(CUSTOM_TYPE::COLOR, {2, 1, 4});
  c.decals = Items(CUSTOM_TYPE::DECAL, {3, 2});
  c.wheels = Items(CUSTOM_TYPE::WHEEL, {2, 1});
  c.volants = Items(CUSTOM_TYPE::VOLANT, {2, 1});
  return c;
}

// Turning a pointer into a number lets a table hold "not found" and "found this one" in the same
// int column, and a failed check prints the id instead of an address.
int Id(const CarModel* car) {
  return car ? car->carId : kNone;
}
int Id(const CustomModel* item) {
  return item ? item->ID : kNone;
}
// A level as mode * 100 + levelId, so one number names the mode it came from too.
int Id(const LevelModel* level) {
  return level ? static_cast<int>(level->levelMode) * 100 + level->levelId : kNone;
}

// One row of the table: record edits a fresh player, lookup runs one catalog call and reduces its
// answer to an id, and expected is that id or kNone.
struct ItemCase {
  const char* name;
  std::function<void(PlayerModel&)> record;
  std::function<int(const Catalog&, const PlayerModel&)> lookup;
  int expected;
};

// For the current car, wheel, decal and volant, 0 means the first of the list, while an id that is
// not in the list answers null and does not fall back. Paint differs: a chosen paint counts only
// if the player owns it, otherwise the current car's base paint is used. With car 3 and unowned
// paint 4, the answer is therefore 2.
TEST(CatalogLookups, CarsAndItems) {
  using P = PlayerModel;
  using C = Catalog;
  // For rows whose lookup takes its id directly and ignores the player.
  auto none = [](P&) {};
  const std::vector<ItemCase> cases = {
      {"GetCar by id", none, [](const C& c, const P&) { return Id(c.GetCar(4)); }, 4},
      {"GetCar unknown id", none, [](const C& c, const P&) { return Id(c.GetCar(99)); }, kNone},
      {"CurrentCar by the record's id", [](P& p) { p.currentCar = 1; },
       [](const C& c, const P& p) { return Id(c.CurrentCar(p)); }, 1},
      {"CurrentCar 0 is the first of the list", [](P& p) { p.currentCar = 0; },
       [](const C& c, const P& p) { return Id(c.CurrentCar(p)); }, 3},
      {"CurrentCar negative is the first of the list", [](P& p) { p.currentCar = -2; },
       [](const C& c, const P& p) { return Id(c.CurrentCar(p)); }, 3},
      {"CurrentCar unknown id", [](P& p) { p.currentCar = 9; },
       [](const C& c, const P& p) { return Id(c.CurrentCar(p)); }, kNone},
      {"CurrentWheel by id", [](P& p) { p.currentWheel = 1; },
       [](const C& c, const P& p) { return Id(c.CurrentWheel(p)); }, 1},
      {"CurrentWheel 0 is the first", [](P& p) { p.currentWheel = 0; },
       [](const C& c, const P& p) { return Id(c.CurrentWheel(p)); }, 2},
      {"CurrentWheel unknown id", [](P& p) { p.currentWheel = 7; },
       [](const C& c, const P& p) { return Id(c.CurrentWheel(p)); }, kNone},
      {"CurrentDecal 0 is the first decal, not none", [](P& p) { p.currentDecal = 0; },
       [](const C& c, const P& p) { return Id(c.CurrentDecal(p)); }, 3},
      {"CurrentDecal by id", [](P& p) { p.currentDecal = 2; },
       [](const C& c, const P& p) { return Id(c.CurrentDecal(p)); }, 2},
      {"CurrentVolant 0 is the first", [](P& p) { p.currentVolant = 0; },
       [](const C& c, const P& p) { return Id(c.CurrentVolant(p)); }, 2},
      {"CurrentVolant by id", [](P& p) { p.currentVolant = 1; },
       [](const C& c, const P& p) { return Id(c.CurrentVolant(p)); }, 1},
      {"CurrentColor owned paint", [](P& p) { p.listColor = {4}, p.currentColor = 4; },
       [](const C& c, const P& p) { return Id(c.CurrentColor(p)); }, 4},
      {"CurrentColor chosen but not owned: the car's base paint",
       [](P& p) { p.currentCar = 3, p.currentColor = 4; },
       [](const C& c, const P& p) { return Id(c.CurrentColor(p)); }, 2},
      {"CurrentColor owning no paint: the car's base paint",
       [](P& p) { p.currentCar = 1, p.currentColor = 0; },
       [](const C& c, const P& p) { return Id(c.CurrentColor(p)); }, 1},
      {"CurrentColor base paint missing", [](P& p) { p.currentCar = 4; },
       [](const C& c, const P& p) { return Id(c.CurrentColor(p)); }, kNone},
      {"CurrentColor owned paint missing", [](P& p) { p.listColor = {8}, p.currentColor = 8; },
       [](const C& c, const P& p) { return Id(c.CurrentColor(p)); }, kNone},
      {"CurrentColor without a current car", [](P& p) { p.currentCar = 9; },
       [](const C& c, const P& p) { return Id(c.CurrentColor(p)); }, kNone},
      {"BaseColor", none, [](const C& c, const P&) { return Id(c.BaseColor(3)); }, 2},
      {"BaseColor of a missing paint", none,
       [](const C& c, const P&) { return Id(c.BaseColor(4)); }, kNone},
      {"BaseColor of an unknown car", none,
       [](const C& c, const P&) { return Id(c.BaseColor(99)); }, kNone},
      {"BaseDecal", none, [](const C& c, const P&) { return Id(c.BaseDecal(3)); }, 3},
      {"BaseDecal of an unknown car", none,
       [](const C& c, const P&) { return Id(c.BaseDecal(99)); }, kNone},
      {"GetColor", none, [](const C& c, const P&) { return Id(c.GetColor(4)); }, 4},
      {"GetColor unknown", none, [](const C& c, const P&) { return Id(c.GetColor(3)); }, kNone},
      {"GetDecal", none, [](const C& c, const P&) { return Id(c.GetDecal(2)); }, 2},
      {"GetWheel", none, [](const C& c, const P&) { return Id(c.GetWheel(2)); }, 2},
      {"GetCarUnlockLevel skips a GOLD car of that price", none,
       [](const C& c, const P&) { return Id(c.GetCarUnlockLevel(5)); }, 4},
      {"GetCarUnlockLevel second LEVEL car", none,
       [](const C& c, const P&) { return Id(c.GetCarUnlockLevel(7)); }, 5},
      {"GetCarUnlockLevel no car", none,
       [](const C& c, const P&) { return Id(c.GetCarUnlockLevel(6)); }, kNone},
  };
  // One const catalog serves all the rows, since the lookups leave it unchanged. The player is
  // built anew inside the loop, so one row's edits can't reach the next.
  const Catalog catalog = ItemsCatalog();
  for (const ItemCase& k : cases) {
    PlayerModel player;
    k.record(player);
    EXPECT_EQ(k.lookup(catalog, player), k.expected) << k.name;
  }
}

// An id of 0 asks for the first entry, so an empty list is the edge case where there is no first
// entry to hand out. Each lookup must answer null here instead of reading past the end.
TEST(CatalogLookups, EmptyListsAnswerNone) {
  const Catalog empty;
  PlayerModel player;
  player.currentCar = player.currentWheel = player.currentDecal = player.currentVolant = 0;
  player.currentLevel = 0;
  EXPECT_EQ(empty.CurrentCar(player), nullptr);
  EXPECT_EQ(empty.CurrentWheel(player), nullptr);
  EXPECT_EQ(empty.CurrentDecal(player), nullptr);
  EXPECT_EQ(empty.CurrentVolant(player), nullptr);
  // With no cars there is no current car, and so no base paint to fall back on either.
  EXPECT_EQ(empty.CurrentColor(player), nullptr);
  EXPECT_EQ(empty.CurrentMode(player), nullptr);
  EXPECT_EQ(empty.CurrentLevel(player), nullptr);
  EXPECT_EQ(empty.levelData.NextLevel(player), nullptr);
  EXPECT_EQ(empty.levelData.TotalLevel(), 0);
}

// GT_STUNT 1..3, then MULTI (ID 3) listed before TORVOLT (ID 2), MULTI's levels out of order.
LevelData ThreeModes() {
  LevelData d;
  d.modes = {Mode(1, LEVEL_MODE::GT_STUNT, {1, 2, 3}), Mode(3, LEVEL_MODE::MULTI, {2, 1}),
             Mode(2, LEVEL_MODE::TORVOLT, {1, 2})};
  return d;
}

// One row for both level tables below: the record's currentMode and currentLevel, and the level
// expected from them.
struct LevelCase {
  int32_t mode;
  int32_t level;
  int expected;  // mode * 100 + levelId, or kNone
};

// A level of 0 or below skips the mode altogether, so mode 2 with level -3 still gives 101. A
// positive level must exist in the very mode asked for: level 3 exists in GT_STUNT, yet mode 2
// with level 3 finds nothing.
TEST(LevelDataLookups, CurrentLevel) {
  const std::vector<LevelCase> cases = {
      {1, 0, 101},    // level 0 or below: the first level of the first mode
      {2, -3, 101},   // ... whatever the mode
      {1, 2, 102},    //
      {2, 2, 202},    // found by the mode value, in that mode only
      {2, 3, kNone},  // no such level in TORVOLT
      {5, 1, kNone},  // no such mode
  };
  const LevelData data = ThreeModes();
  for (const LevelCase& k : cases) {
    PlayerModel p;
    p.currentMode = k.mode;
    p.currentLevel = k.level;
    EXPECT_EQ(Id(data.CurrentLevel(p)), k.expected) << "mode " << k.mode << " level " << k.level;
  }
}

// The search goes by levelId and mode ID, never by list position. It takes the smallest levelId
// above the current one in the mode, then the smallest level of the mode with the next higher ID,
// and at the very end the current level. For mode 2, level 9, nothing lies above 9, so it moves on
// to mode 3 and gives 301. Mode 4 has no levels, no successor and no current level, hence null.
TEST(LevelDataLookups, NextLevel) {
  const std::vector<LevelCase> cases = {
      {1, 1, 102},    // the next in the mode
      {1, 0, 101},    // before the first
      {1, 3, 201},    // last of GT_STUNT: the first of the next mode by ID, not by list order
      {2, 2, 301},    // last of TORVOLT: MULTI, at its smallest levelId, not its first entry
      {3, 1, 302},    // the smallest id above, wherever it sits in the list
      {3, 2, 302},    // last of all: the current level itself
      {2, 9, 301},    // past the end of a mode counts as its end
      {4, 1, kNone},  // a mode that does not exist, with nothing after it
  };
  const LevelData data = ThreeModes();
  for (const LevelCase& k : cases) {
    PlayerModel p;
    p.currentMode = k.mode;
    p.currentLevel = k.level;
    EXPECT_EQ(Id(data.NextLevel(p)), k.expected) << "mode " << k.mode << " level " << k.level;
  }
}

// Level 2 is the last of mode 1, and mode 2 follows but is empty. The answer is the current level,
// 102, as at the end of the whole game, and not null.
TEST(LevelDataLookups, NextModeWithoutLevelsKeepsTheCurrentLevel) {
  LevelData data;
  data.modes = {Mode(1, LEVEL_MODE::GT_STUNT, {1, 2}), Mode(2, LEVEL_MODE::TORVOLT, {})};
  PlayerModel p;
  p.currentMode = 1;
  p.currentLevel = 2;
  EXPECT_EQ(Id(data.NextLevel(p)), 102);
}

TEST(LevelDataLookups, TotalLevelCountsEveryMode) {
  LevelData data;
  std::vector<int32_t> fifteen, twenty;
  // Puts 1 to 15 in the first vector and 16 to 20 in the second; the insert below then puts the
  // first fifteen in front, so the second holds 1 to 20. The total expected is 15 + 15 + 20 = 50.
  for (int i = 1; i <= 20; ++i) (i <= 15 ? fifteen : twenty).push_back(i);
  twenty.insert(twenty.begin(), fifteen.begin(), fifteen.end());
  data.modes = {Mode(1, LEVEL_MODE::GT_STUNT, fifteen), Mode(2, LEVEL_MODE::TORVOLT, fifteen),
                Mode(3, LEVEL_MODE::MULTI, twenty)};
  EXPECT_EQ(data.TotalLevel(), 50);
}

// CurrentMode goes by ID and the level lookups by mode; this is why the loader insists that
// the two agree.
TEST(LevelDataLookups, CurrentModeGoesByIdTheLevelsByMode) {
  Catalog c;
  // The IDs and mode values are crossed on purpose. With currentMode 1, CurrentMode finds the
  // entry whose ID is 1, which is TORVOLT, while CurrentLevel finds the entry whose mode value is
  // 1, which is GT_STUNT, and so returns 101.
  c.levelData.modes = {Mode(2, LEVEL_MODE::GT_STUNT, {1}), Mode(1, LEVEL_MODE::TORVOLT, {1})};
  PlayerModel p;
  p.currentMode = 1;
  p.currentLevel = 1;
  ASSERT_NE(c.CurrentMode(p), nullptr);
  EXPECT_EQ(c.CurrentMode(p)->mode, LEVEL_MODE::TORVOLT);
  EXPECT_EQ(Id(c.CurrentLevel(p)), 101);
}

// The lookups return pointers into the catalog, not copies, so counters written during play land
// in the catalog itself. Such a pointer is good only as long as the vectors holding the levels are
// not changed.
TEST(LevelDataLookups, HandsOutTheCatalogsOwnLevelForItsCounters) {
  Catalog c;
  c.levelData = ThreeModes();
  PlayerModel p;
  p.currentMode = 2;
  p.currentLevel = 1;
  LevelModel* level = c.CurrentLevel(p);
  ASSERT_NE(level, nullptr);
  level->collectedCoin = 7;
  // TORVOLT is the third entry of ThreeModes, so index 2 is the mode whose ID is 2, and its first
  // level is levelId 1.
  EXPECT_EQ(c.levelData.modes[2].listLevels[0].collectedCoin, 7);
  EXPECT_EQ(c.CurrentMode(p), &c.levelData.modes[2]);
}

// ---- records -----------------------------------------------------------------------------------

TEST(CatalogRecords, NewCarHasFourDefaultTracks) {
  CarModel car;
  // Has to stop the test on failure, because the loop below indexes four tracks.
  ASSERT_EQ(car.upgrades.size(), 4u);
  const UPGRADE_TYPE types[] = {UPGRADE_TYPE::ACCEL, UPGRADE_TYPE::SPEED, UPGRADE_TYPE::GRIP,
                                UPGRADE_TYPE::BRAKE};
  // The GRIP track carries the name "Steer", so the name can't be derived from the type.
  const char* names[] = {"Accel", "Speed", "Steer", "Brake"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(car.upgrades[i].type, types[i]);
    EXPECT_EQ(car.upgrades[i].name, names[i]);
    EXPECT_EQ(car.upgrades[i].maxLevel, 3);
    EXPECT_EQ(car.upgrades[i].baseValue, 10);
    EXPECT_EQ(car.upgrades[i].priceBase, 500);
  }
}

// The track is found by type and the first match wins. Turning track 3 from BRAKE into SPEED
// leaves two SPEED tracks, priced 750 and 9, and 750 is returned. It also leaves no BRAKE track,
// and a missing type costs 0 instead of failing.
TEST(CatalogRecords, UpgradePriceIsTheFirstTrackOfThatType) {
  CarModel car;
  car.upgrades[1].priceBase = 750;
  car.upgrades[3].type = UPGRADE_TYPE::SPEED;  // a second SPEED track is never asked
  car.upgrades[3].priceBase = 9;
  EXPECT_EQ(car.GetPriceUpgrade(0, UPGRADE_TYPE::SPEED), 750.0f);
  EXPECT_EQ(car.GetPriceUpgrade(2, UPGRADE_TYPE::SPEED), 750.0f);  // every step costs the same
  EXPECT_EQ(car.GetPriceUpgrade(0, UPGRADE_TYPE::BRAKE), 0.0f);    // no such track any more
}

// ResetLevel clears what one run of a level gathers and stamps the time, but keeps the authored
// values. The fields are first set to values other than their reset ones, so that a field left
// untouched would show.
TEST(CatalogRecords, LevelConstructorAndReset) {
  LevelModel level(4, "Cliff");
  EXPECT_EQ(level.levelId, 4);
  EXPECT_EQ(level.levelName, "Cliff");
  EXPECT_EQ(level.levelMode, LEVEL_MODE::GT_STUNT);
  EXPECT_TRUE(level.firstTime);
  EXPECT_FALSE(level.unlock || level.current || level.x2Coin || level.magnet);

  const DateTime now = *DateTime::FromCivil(2024, 5, 17, 9, 30, 15);
  // Freezes the clock so that the stamp written by ResetLevel can be compared with an exact number
  // of seconds.
  DateTime::SetClock([now] { return now; });
  level.levelTime = 90;
  level.baseGold = 120;
  level.x2Coin = level.magnet = true;
  level.totalGold = 60;
  level.collectedCoin = 12;
  level.star = 3;
  level.ResetLevel();
  // The clock is shared by the whole process. Without this line, later tests would go on reading
  // the fixed time of 2024.
  DateTime::SetClock({});
  EXPECT_FALSE(level.x2Coin || level.magnet);
  EXPECT_EQ(level.totalGold, 0);
  EXPECT_EQ(level.collectedCoin, 0);
  EXPECT_EQ(level.star, 0);
  EXPECT_EQ(level.currentTime, 1715938215);  // 2024-05-17 09:30:15 UTC
  EXPECT_EQ(level.levelTime, 90.0f);         // authored fields stay
  EXPECT_EQ(level.baseGold, 120);
}

TEST(CatalogRecords, RewardDefaults) {
  RewardModel r;
  EXPECT_EQ(r.Type, REWARD_TYPE::GOLD);
  EXPECT_EQ(r.Value, 100);
  EXPECT_EQ(r.Name, "Gold");
  EXPECT_EQ(r.Color, Color::white());
  EXPECT_TRUE(r.IsFree);
}

// ---- the scene's DataManager -------------------------------------------------------------------

Catalog PricedCatalog() {
  // Index 1 is car 1 only because of the list order in ItemsCatalog; reordering the cars there
  // would move this price to another car. The other tracks keep the default of 500.
  Catalog c = ItemsCatalog();
  c.cars.listCars[1].upgrades[2].priceBase = 640;  // car 1, GRIP
  c.levelData = ThreeModes();
  return c;
}

// The manager becomes the instance and binds its catalog as soon as it is added, before any frame
// has run. PlayerModel finds prices through that bound catalog, which is why no manager is passed
// to it: car 1 gives 640 for GRIP and the default 500 for ACCEL.
TEST(DataManager, IsTheInstanceAndPricesUpgradesWhileItLives) {
  Engine engine;
  GameObject* obj = engine.CreateObject("DataManager");
  DataManager* manager = obj->AddComponent<DataManager>(PricedCatalog());
  EXPECT_EQ(DataManager::Instance, manager);
  EXPECT_EQ(BoundCarCatalog(), &manager->catalog);
  PlayerModel player;
  EXPECT_EQ(player.GetPriceGrip(1), 640.0f);
  EXPECT_EQ(player.GetPriceAccel(1), 500.0f);

  engine.Destroy(obj);
  // The checks on the cleared pointers come after a frame, in which the destruction is carried
  // out. From here on, manager must not be dereferenced.
  engine.RunFrames(1);
  EXPECT_EQ(DataManager::Instance, nullptr);
  EXPECT_EQ(BoundCarCatalog(), nullptr);
}

// The later manager takes over both the instance and the bound catalog. When the earlier one ends
// it may clear them only if they are still its own, or the game would lose the catalog in use.
TEST(DataManager, ALaterManagerIsNotUnboundByAnEarlierOnesEnd) {
  Engine engine;
  GameObject* first = engine.CreateObject("First");
  first->AddComponent<DataManager>(PricedCatalog());
  GameObject* second = engine.CreateObject("Second");
  DataManager* current = second->AddComponent<DataManager>(PricedCatalog());
  engine.Destroy(first);
  engine.RunFrames(1);
  EXPECT_EQ(DataManager::Instance, current);
  EXPECT_EQ(BoundCarCatalog(), &current->catalog);
  // Ends the bound manager too, which clears the shared pointers before the engine goes away.
  engine.Destroy(second);
  engine.RunFrames(1);
}

// The manager is given a function that returns the record, not the record itself, and asks it
// again at each lookup. That way it can't hold on to a record that has since been replaced.
TEST(DataManager, LookupsReadTheLiveRecordEachTime) {
  Engine engine;
  DataManager* manager =
      engine.CreateObject("DataManager")->AddComponent<DataManager>(PricedCatalog());
  // No record yet: the record's lookups answer none, the plain ones still work.
  EXPECT_EQ(manager->CurrentCar(), nullptr);
  EXPECT_EQ(manager->CurrentLevel(), nullptr);
  EXPECT_EQ(manager->CurrentColor(), nullptr);
  EXPECT_EQ(Id(manager->GetCar(3)), 3);
  // The count needs no player: 3 + 2 + 2 levels in ThreeModes.
  EXPECT_EQ(manager->TotalLevel(), 7);

  PlayerModel a, b;
  a.currentCar = 1;
  a.currentMode = 1;
  a.currentLevel = 3;
  b.currentCar = 3;
  b.currentMode = 2;
  b.currentLevel = 1;
  PlayerModel* live = &a;
  // Captures the variable by reference, so assigning to live below changes what the manager sees
  // without setting a new source.
  manager->SetPlayerSource([&live] { return live; });
  EXPECT_EQ(Id(manager->CurrentCar()), 1);
  EXPECT_EQ(Id(manager->CurrentLevel()), 103);
  EXPECT_EQ(Id(manager->NextLevel()), 201);
  EXPECT_EQ(manager->_player, &a);

  live = &b;  // the game controller replaced its record
  EXPECT_EQ(Id(manager->CurrentCar()), 3);
  // The _player field follows the source only when a lookup runs, so it is checked after
  // CurrentCar has been called.
  EXPECT_EQ(manager->_player, &b);
  EXPECT_EQ(Id(manager->CurrentColor()), 2);
  // Wheel 1 is the second entry of its list, so this default is found by id and is not the
  // fallback to the first entry. The same holds for volant 1 below.
  EXPECT_EQ(Id(manager->CurrentWheel()), 1);
  EXPECT_EQ(Id(manager->CurrentDecal()), 3);
  EXPECT_EQ(Id(manager->CurrentVolant()), 1);
  ASSERT_NE(manager->CurrentMode(), nullptr);
  EXPECT_EQ(manager->CurrentMode()->ID, 2);
  EXPECT_EQ(Id(manager->CurrentLevel()), 201);

  // A source may also return null. The lookups then answer null, and the old record's pointer is
  // dropped from _player.
  live = nullptr;
  EXPECT_EQ(manager->CurrentCar(), nullptr);
  EXPECT_EQ(manager->_player, nullptr);
}

}  // namespace
