// Loading assets/catalog.json: the shipped file and its content, the values a small file gives,
// and a table of broken files each stopped with the right JSON path.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "game/catalog_loader.h"

namespace {

using nlohmann::json;

// Checks the catalog loader from three sides: the shipped catalog is loaded once and its content
// held to the game's minimums, a small fixture shows which values and defaults come out, and
// edited copies of that fixture must each be refused. LoadCatalog takes a path and ParseCatalog
// takes text plus a label for messages; both return a CatalogLoad holding either a catalog or an
// error. The edited copies go through JSON text again, so they meet the same parser as a real
// file. Many expectations depend on the order and numbers in minimal.json, so changing that
// fixture can break cases far from the edit.
const std::filesystem::path kFixtures = std::filesystem::path(STUNTLINE_TEST_FIXTURES) / "catalog";
const std::filesystem::path kShipped =
    std::filesystem::path(STUNTLINE_SOURCE_ASSETS) / "catalog.json";

// Parses the file anew on each call, so a caller can edit the result without touching anyone
// else's copy.
json Minimal() {
  std::ifstream in(kFixtures / "minimal.json");
  return json::parse(in);
}

// ---- the shipped catalog
// -------------------------------------------------------------------------

class ShippedCatalog : public ::testing::Test {
 protected:
  // Runs once for the suite, so its tests share one catalog and must treat it as read-only. The
  // catalog is moved to the heap because the CatalogLoad it came in ends with this function.
  static void SetUpTestSuite() {
    CatalogLoad load = LoadCatalog(kShipped);
    ASSERT_TRUE(load.catalog) << load.error;
    catalog_ = new Catalog(std::move(*load.catalog));
  }
  // Frees the shared catalog after the suite's last test and clears the pointer, so a repeated run
  // of the suite starts from null.
  static void TearDownTestSuite() {
    delete catalog_;
    catalog_ = nullptr;
  }
  // Valid only between SetUpTestSuite and TearDownTestSuite, since it dereferences the pointer
  // without a check.
  static const Catalog& c() { return *catalog_; }
  static inline Catalog* catalog_ = nullptr;
};

TEST_F(ShippedCatalog, CarsCoverEveryUnlockWayWithTheirOwnStatsAndBodies) {
  const auto& cars = c().cars.listCars;
  ASSERT_GE(cars.size(), 10u);
  // Sets drop duplicates, so a set as large as the car list proves that no two cars have the same
  // key.
  std::set<PRICE_TYPE> unlocks;
  std::set<std::tuple<float, float, float, float>> stats;
  std::set<std::tuple<float, float, float, float>> bodies;
  for (const CarModel& car : cars) {
    unlocks.insert(car.unlockType);
    stats.insert({car.speed, car.accel, car.brake, car.grid});
    // The key uses only the length, wheelbase, mass and red channel. Two cars that differ just in
    // width or in green would still count as sharing a body.
    bodies.insert({car.body.length, car.body.wheelBase, car.body.mass, car.body.bodyColor.r});
    EXPECT_FALSE(car.carName.empty());
    EXPECT_NE(car.body.bodyColor, car.body.trimColor) << car.carName;
    for (const UpgradeItem& u : car.upgrades) {
      EXPECT_GT(u.priceBase, 0) << car.carName;
      EXPECT_GT(u.maxLevel, 0) << car.carName;
      EXPECT_GT(u.baseValue, 0) << car.carName;
    }
  }
  // FREE is covered by car 1 below. GEM is a valid PRICE_TYPE as well, but the shipped cars are
  // not required to use it.
  for (PRICE_TYPE t : {PRICE_TYPE::GOLD, PRICE_TYPE::ADS, PRICE_TYPE::LEVEL, PRICE_TYPE::DAY})
    EXPECT_TRUE(unlocks.count(t)) << static_cast<int>(t);
  EXPECT_EQ(stats.size(), cars.size()) << "two cars share their stats";
  EXPECT_EQ(bodies.size(), cars.size()) << "two cars share their body";
  ASSERT_NE(c().GetCar(1), nullptr);
  EXPECT_EQ(c().GetCar(1)->unlockType, PRICE_TYPE::FREE);
}

TEST_F(ShippedCatalog, ItemsMeetTheMinimums) {
  EXPECT_GE(c().colors.listItems.size(), 10u);
  ASSERT_GE(c().decals.listItems.size(), 6u);
  std::set<std::string> patterns;
  for (const CustomModel& d : c().decals.listItems) patterns.insert(d.Mat.pattern);
  // The pattern is what tells decals apart here, so two entries with different IDs but the same
  // pattern fail.
  EXPECT_EQ(patterns.size(), c().decals.listItems.size()) << "two decals share a pattern";
  for (const char* p : {"stripes", "flames", "number", "checker", "lightning", "dots"})
    EXPECT_TRUE(patterns.count(p)) << p;
  ASSERT_GE(c().wheels.listItems.size(), 6u);
  std::set<std::string> shapes;
  for (const CustomModel& w : c().wheels.listItems) shapes.insert(w.wheel.shape);
  EXPECT_EQ(shapes.size(), c().wheels.listItems.size()) << "two wheel sets share a shape";
  // Wheel set 1 and steering wheel 1 are ones the game relies on; the loader refuses a catalog
  // without them, as the broken cases below show.
  EXPECT_NE(c().GetWheel(1), nullptr);
  EXPECT_NE(c().volants.Find(1), nullptr);
}

TEST_F(ShippedCatalog, ModesAndLevels) {
  const auto& modes = c().levelData.modes;
  // Holds pointers into the shared catalog's mode list, which stay good because nothing changes
  // that list during the test.
  std::map<LEVEL_MODE, const LevelMode*> byMode;
  for (const LevelMode& m : modes) byMode[m.mode] = &m;
  // Has to stop the test when a mode is absent: operator[] on the map would otherwise insert a
  // null pointer, and the lines below would dereference it.
  ASSERT_TRUE(byMode.count(LEVEL_MODE::GT_STUNT) && byMode.count(LEVEL_MODE::TORVOLT));
  EXPECT_EQ(byMode[LEVEL_MODE::GT_STUNT]->ID, 1);
  EXPECT_EQ(byMode[LEVEL_MODE::TORVOLT]->ID, 2);
  const std::map<LEVEL_MODE, std::string> slug = {{LEVEL_MODE::GT_STUNT, "gt_stunt"},
                                                  {LEVEL_MODE::TORVOLT, "torvolt"}};
  for (const auto& [mode, name] : slug) {
    const LevelMode& m = *byMode[mode];
    EXPECT_GE(m.listLevels.size(), 12u) << name;
    EXPECT_TRUE(m.listLevels.front().unlock) << name << ": the first level must be open";
    for (const LevelModel& l : m.listLevels) {
      char expected[64];
      // Ties the file name to the mode and the level number, padded to two digits: level 3 of
      // GT_STUNT must be levels/gt_stunt_03.json.
      std::snprintf(expected, sizeof expected, "levels/%s_%02d.json", name.c_str(), l.levelId);
      EXPECT_EQ(l.trackFile, expected);
      EXPECT_GT(l.baseGold, 0) << l.trackFile;
    }
  }
  // Every LEVEL car can be earned in the first mode a player plays.
  for (const CarModel& car : c().cars.listCars) {
    // For a LEVEL car the price is not coins but the number of the level that unlocks it. With 12
    // levels a price of 12 passes, while 13 would leave the car out of reach.
    if (car.unlockType == PRICE_TYPE::LEVEL) {
      EXPECT_LE(car.price, static_cast<int>(byMode[LEVEL_MODE::GT_STUNT]->listLevels.size()));
    }
  }
}

TEST_F(ShippedCatalog, RewardsAndLanguages) {
  const auto& days = c().dailyRewards.listItems;
  // One reward for each day of a week, so adding or dropping a day fails here.
  ASSERT_EQ(days.size(), 7u);
  bool coins = false, car = false;
  for (const RewardModel& r : days) {
    coins |= r.Type == REWARD_TYPE::GOLD && r.Value > 0;
    // Links a car reward with its car in both directions: the reward's Value is a carId, and that
    // car must be of type DAY with the reward's ID, the day number, as its price. A reward on day
    // 7 thus needs a car whose price is 7.
    if (r.Type == REWARD_TYPE::CAR) {
      car = true;
      ASSERT_NE(c().GetCar(r.Value), nullptr);
      EXPECT_EQ(c().GetCar(r.Value)->unlockType, PRICE_TYPE::DAY);
      EXPECT_EQ(c().GetCar(r.Value)->price, r.ID);
    }
  }
  EXPECT_TRUE(coins && car);
  // The wheel must have exactly eight sectors, so a catalog with more or fewer fails even if the
  // loader accepts it.
  ASSERT_EQ(c().spinRewards.listGacha.size(), 8u);
  for (const RewardModel& r : c().spinRewards.listGacha) {
    EXPECT_EQ(r.Type, REWARD_TYPE::GOLD);  // only coins pay on the wheel
    EXPECT_GT(r.Value, 0);
  }
  ASSERT_GE(c().languages.listLanguage.size(), 3u);
  // The order matters: English has to be the first entry, not just be present.
  EXPECT_EQ(c().languages.listLanguage[0].name, "English");
}

// ---- what a file gives
// -----------------------------------------------------------------------------

TEST(CatalogLoader, ReadsValuesAndKeepsDefaultsForWhatIsLeftOut) {
  // The fixture leaves some fields out on purpose, so this covers both values that are read and
  // values that are filled in.
  CatalogLoad load = LoadCatalog(kFixtures / "minimal.json");
  ASSERT_TRUE(load.catalog) << load.error;
  EXPECT_TRUE(load.error.empty());
  const Catalog& c = *load.catalog;

  // Dereferenced without a check, because a catalog without car 1 does not load and the assertion
  // above would have stopped the test.
  const CarModel& starter = *c.GetCar(1);
  EXPECT_EQ(starter.unlockType, PRICE_TYPE::FREE);
  EXPECT_EQ(starter.speed, 150.0f);
  EXPECT_EQ(starter.upgrades[0].priceBase, 300);
  EXPECT_EQ(starter.upgrades[0].maxLevel, 3);  // left out: the record's default
  // Track 0 falls back to 3 while track 1 gives its own 4, which shows that the default does not
  // override a written value.
  EXPECT_EQ(starter.upgrades[1].maxLevel, 4);
  EXPECT_EQ(starter.upgrades[1].baseValue, 8);
  EXPECT_EQ(starter.upgrades[3].priceBase, 500);
  EXPECT_EQ(starter.upgrades[3].name, "Brake");
  EXPECT_EQ(starter.body.length, 4.0f);
  // Compared with a default-constructed CarBody instead of a number, so changing the default width
  // does not break the test.
  EXPECT_EQ(starter.body.width, CarBody{}.width);
  EXPECT_EQ(starter.body.bodyColor, Color::FromBytes(0xFF, 0x80, 0x00));
  // The fourth byte is alpha, so a colour can carry its own transparency.
  EXPECT_EQ(starter.body.trimColor, Color::FromBytes(0x10, 0x20, 0x30, 0x40));
  EXPECT_EQ(c.GetCar(2)->upgrades[0].name, "");  // an authored track without a name has none

  // These lists are plain arrays in the JSON, with no place for a type of their own, so each must
  // get the right one without help from the file.
  EXPECT_EQ(c.colors.type, CUSTOM_TYPE::COLOR);
  EXPECT_EQ(c.decals.type, CUSTOM_TYPE::DECAL);
  EXPECT_EQ(c.wheels.type, CUSTOM_TYPE::WHEEL);
  EXPECT_EQ(c.volants.type, CUSTOM_TYPE::VOLANT);
  EXPECT_EQ(c.GetColor(2)->UnlockType, PRICE_TYPE::GOLD);
  EXPECT_EQ(c.GetColor(2)->Mat.metallic, 0.5f);
  EXPECT_EQ(c.GetDecal(1)->Mat.pattern, "stripes");
  EXPECT_EQ(c.GetWheel(1)->wheel.radiusFactor, 1.1f);
  EXPECT_EQ(c.GetWheel(1)->wheel.widthFactor, 1.0f);

  // Guards the indexing below, which reads both modes.
  ASSERT_EQ(c.levelData.modes.size(), 2u);
  const LevelModel& two = c.levelData.modes[0].listLevels[1];
  EXPECT_EQ(two.levelTime, 70.5f);
  // A level takes the mode of the record it sits in. The second mode's level is checked further
  // down, so a fixed default of GT_STUNT would not pass both.
  EXPECT_EQ(two.levelMode, LEVEL_MODE::GT_STUNT);  // left out: its mode's
  EXPECT_TRUE(two.firstTime);
  EXPECT_FALSE(two.unlock);
  EXPECT_TRUE(c.levelData.modes[0].listLevels[0].unlock);
  EXPECT_EQ(c.levelData.modes[1].listLevels[0].levelMode, LEVEL_MODE::TORVOLT);

  // As with the item lists, the JSON gives only an array of rewards, so the type cannot come from
  // the file.
  EXPECT_EQ(c.dailyRewards.type, REWARD_DATA_TYPE::DAILY);
  EXPECT_EQ(c.dailyRewards.listItems[1].Type, REWARD_TYPE::CAR);
  const RewardModel& plain = c.spinRewards.listGacha[1];
  EXPECT_EQ(plain.Type, REWARD_TYPE::GOLD);
  EXPECT_EQ(plain.Name, "Gold");
  EXPECT_EQ(plain.Color, Color::white());
  EXPECT_EQ(c.spinRewards.listGacha[0].Color, Color::FromBytes(0xFF, 0xD7, 0x00));
  EXPECT_EQ(c.languages.listLanguage[0].thumb, "flags/en");
}

TEST(CatalogLoader, UnreadableOrMalformedFiles) {
  // Errors read as file, JSON path, then problem. A failure that concerns the whole file uses the
  // root path, a single slash.
  CatalogLoad missing = LoadCatalog(kFixtures / "no-such-file.json");
  EXPECT_FALSE(missing.catalog);
  EXPECT_NE(missing.error.find("no-such-file.json: /: cannot be read"), std::string::npos)
      << missing.error;

  // On Linux a folder can often be opened like a file and fails only when read, so a check on
  // opening alone would miss this case.
  CatalogLoad folder = LoadCatalog(kFixtures);
  EXPECT_FALSE(folder.catalog);
  EXPECT_NE(folder.error.find(": /: cannot be read"), std::string::npos) << folder.error;

  CatalogLoad truncated = LoadCatalog(kFixtures / "truncated.json");
  EXPECT_FALSE(truncated.catalog);
  EXPECT_NE(truncated.error.find("truncated.json: /: not valid JSON"), std::string::npos)
      << truncated.error;
  // The parser's position must survive into the message, so that an author can find the spot in a
  // long file.
  EXPECT_NE(truncated.error.find("line 9"), std::string::npos) << truncated.error;

  // An empty text is malformed JSON rather than an empty catalog. ParseCatalog needs no file on
  // disk; its second argument only names the source in the message.
  CatalogLoad empty = ParseCatalog("", "empty.json");
  EXPECT_FALSE(empty.catalog);
  EXPECT_NE(empty.error.find("empty.json: /: not valid JSON"), std::string::npos);
}

// ---- broken catalogs ---------------------------------------------------------------------------

struct Broken {
  // Names the case in failure output; it plays no part in what is checked.
  const char* what;
  std::function<void(json&)> edit;  // applied to the minimal catalog
  const char* path;                 // the JSON path the message must name
  const char* problem;              // and part of what it says about it
};

// Each row makes one edit to a valid catalog and states where the loader must stop and part of
// what it must say. The edit should break one rule only, because the loader reports a single error
// and another broken rule could be reached first.
TEST(CatalogLoader, BrokenCatalogsStopWithOneMessageNamingThePath) {
  // Rows lean on what minimal.json holds. Giving the car at index 1 carId 3 clashes with the one
  // at index 2, and the error lands on the later entry, /cars/2/carId, while its text points back
  // to /cars/1. Likewise, making car 2 a LEVEL car for level 2 is reported at /cars/2/price, the
  // second claim on that level. A price of 3000000000 is whole but above 2147483647, the largest
  // 32-bit signed integer, so it tests the range and not the type.
  const std::vector<Broken> cases = {
      // What the game relies on being there.
      {"no starter car", [](json& j) { j["cars"][0]["carId"] = 5; }, "/cars",
       "no car with carId 1"},
      {"no wheel set 1", [](json& j) { j["wheels"][0]["ID"] = 2; }, "/wheels",
       "no wheel set with ID 1"},
      {"no steering wheel 1", [](json& j) { j["volants"][0]["ID"] = 3; }, "/volants",
       "no steering wheel with ID 1"},
      {"no mode 1", [](json& j) { j["modes"].erase(0); }, "/modes", "no mode with ID 1"},
      {"mode 1 without levels", [](json& j) { j["modes"][0]["listLevels"] = json::array(); },
       "/modes/0/listLevels", "mode 1 needs level 1"},
      {"missing list", [](json& j) { j.erase("languages"); }, "/languages", "missing"},
      {"missing top speed", [](json& j) { j["cars"][0].erase("speed"); }, "/cars/0/speed",
       "missing"},
      {"wheel set without its model", [](json& j) { j["wheels"][0].erase("wheel"); },
       "/wheels/0/wheel", "missing"},
      {"decal without a pattern", [](json& j) { j["decals"][0]["Mat"].erase("pattern"); },
       "/decals/0/Mat/pattern", "needs a pattern"},
      {"base paint missing", [](json& j) { j["cars"][1]["baseColor"] = 7; }, "/cars/1/baseColor",
       "no paint with ID 7"},
      {"base decal missing", [](json& j) { j["cars"][0]["baseDecal"] = 2; }, "/cars/0/baseDecal",
       "no decal with ID 2"},
      {"no spin-wheel sector", [](json& j) { j["spinRewards"] = json::array(); }, "/spinRewards",
       "at least one sector"},
      // Duplicates and numbering.
      {"duplicate car", [](json& j) { j["cars"][1]["carId"] = 3; }, "/cars/2/carId",
       "duplicate carId 3 (also at /cars/1)"},
      {"duplicate paint", [](json& j) { j["colors"][1]["ID"] = 1; }, "/colors/1/ID",
       "duplicate ID 1"},
      {"duplicate sector", [](json& j) { j["spinRewards"][1]["ID"] = 1; }, "/spinRewards/1/ID",
       "duplicate ID 1"},
      {"mode ID against its mode", [](json& j) { j["modes"][1]["ID"] = 3; }, "/modes/1/ID",
       "must equal the value of its mode TORVOLT (2), got 3"},
      {"levels skip a number", [](json& j) { j["modes"][0]["listLevels"][1]["levelId"] = 3; },
       "/modes/0/listLevels/1/levelId", "expected 2"},
      {"level of another mode",
       [](json& j) { j["modes"][1]["listLevels"][0]["levelMode"] = "GT_STUNT"; },
       "/modes/1/listLevels/0/levelMode", "expected its mode TORVOLT"},
      {"login days out of order", [](json& j) { j["dailyRewards"][0]["ID"] = 2; },
       "/dailyRewards/0/ID", "expected 1"},
      {"languages not from 1", [](json& j) { j["languages"][0]["ID"] = 0; }, "/languages/0/ID",
       "expected 1"},
      // Types, names and ranges.
      {"string for an integer", [](json& j) { j["cars"][0]["price"] = "cheap"; }, "/cars/0/price",
       "expected an integer, got a string"},
      {"fraction for an integer", [](json& j) { j["cars"][1]["price"] = 2.5; }, "/cars/1/price",
       "expected an integer, got a fractional number"},
      {"integer out of range", [](json& j) { j["cars"][1]["price"] = 3000000000u; },
       "/cars/1/price", "out of range"},
      {"array for a record", [](json& j) { j["colors"][0] = json::array(); }, "/colors/0",
       "expected an object, got an array"},
      {"number for a flag", [](json& j) { j["modes"][0]["Lock"] = 1; }, "/modes/0/Lock",
       "expected true or false"},
      {"unknown enum name", [](json& j) { j["cars"][1]["unlockType"] = "GLOD"; },
       "/cars/1/unlockType",
       "unknown PRICE_TYPE \"GLOD\" (one of FREE, GOLD, GEM, ADS, LEVEL, DAY)"},
      {"unknown reward type", [](json& j) { j["spinRewards"][0]["Type"] = "COINS"; },
       "/spinRewards/0/Type", "unknown REWARD_TYPE \"COINS\""},
      {"enum by number", [](json& j) { j["modes"][0]["mode"] = 1; }, "/modes/0/mode",
       "expected a name, got an integer"},
      {"negative upgrade price", [](json& j) { j["cars"][1]["upgrades"][1]["priceBase"] = -5; },
       "/cars/1/upgrades/1/priceBase", "must not be negative, got -5"},
      {"negative item price", [](json& j) { j["colors"][1]["Price"] = -1; }, "/colors/1/Price",
       "must not be negative"},
      {"negative level reward", [](json& j) { j["modes"][0]["listLevels"][0]["baseGold"] = -10; },
       "/modes/0/listLevels/0/baseGold", "must not be negative"},
      {"no time limit", [](json& j) { j["modes"][0]["listLevels"][0]["levelTime"] = 0; },
       "/modes/0/listLevels/0/levelTime", "must be above zero"},
      {"weightless car", [](json& j) { j["cars"][0]["body"]["mass"] = -1; }, "/cars/0/body/mass",
       "must be above zero"},
      {"bad colour", [](json& j) { j["cars"][0]["body"]["bodyColor"] = "#12345"; },
       "/cars/0/body/bodyColor", "expected a colour"},
      {"empty name", [](json& j) { j["cars"][1]["carName"] = ""; }, "/cars/1/carName",
       "must not be empty"},
      {"misspelt field", [](json& j) { j["cars"][0]["priceBse"] = 100; }, "/cars/0/priceBse",
       "unknown field"},
      {"unknown list", [](json& j) { j["extras"] = json::array(); }, "/extras", "unknown field"},
      {"not an object", [](json& j) { j = json::array(); }, "/",
       "expected an object, got an array"},
      // Upgrade tracks.
      {"three tracks", [](json& j) { j["cars"][0]["upgrades"].erase(3); }, "/cars/0/upgrades",
       "expected 4 upgrade tracks"},
      {"tracks out of order", [](json& j) { j["cars"][0]["upgrades"][1]["type"] = "GRIP"; },
       "/cars/0/upgrades/1/type", "expected SPEED here"},
      // Track files.
      {"track outside the assets",
       [](json& j) { j["modes"][0]["listLevels"][0]["trackFile"] = "../../etc/passwd.json"; },
       "/modes/0/listLevels/0/trackFile", "must be a path inside the assets folder"},
      {"absolute track path",
       [](json& j) { j["modes"][0]["listLevels"][0]["trackFile"] = "/tmp/level.json"; },
       "/modes/0/listLevels/0/trackFile", "must be a path inside the assets folder"},
      {"track not JSON",
       [](json& j) { j["modes"][0]["listLevels"][0]["trackFile"] = "levels/one.txt"; },
       "/modes/0/listLevels/0/trackFile", "must name a .json file"},
      // How cars are earned.
      {"LEVEL car for a missing level", [](json& j) { j["cars"][2]["price"] = 9; }, "/cars/2/price",
       "no level 9 can unlock this car"},
      {"two cars for one level",
       [](json& j) { j["cars"][1]["unlockType"] = "LEVEL", j["cars"][1]["price"] = 2; },
       "/cars/2/price", "level 2 already unlocks car 2"},
      {"DAY car no day gives", [](json& j) { j["cars"][3]["price"] = 1; }, "/cars/3/price",
       "the daily reward of day 1 does not give car 4"},
      {"ADS car for no ads",
       [](json& j) { j["cars"][1]["unlockType"] = "ADS", j["cars"][1]["price"] = 0; },
       "/cars/1/price", "at least one advertisement"},
      {"reward of an unknown car", [](json& j) { j["dailyRewards"][1]["Value"] = 99; },
       "/dailyRewards/1/Value", "no car with carId 99"},
  };
  for (const Broken& k : cases) {
    // A new copy for each case, so an edit cannot carry over into the next.
    json doc = Minimal();
    k.edit(doc);
    // Dumping to text and parsing again sends the edit through the whole loader, and the label
    // stands in for a file name.
    CatalogLoad load = ParseCatalog(doc.dump(), "broken.json");
    EXPECT_FALSE(load.catalog) << k.what;
    // The colon after the path makes the match exact: an error at /cars/0/carId does not pass for
    // a case that expects /cars.
    const std::string expected = std::string("broken.json: ") + k.path + ": ";
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(load.error.rfind(expected, 0), 0u) << k.what << "\n  got: " << load.error;
    EXPECT_NE(load.error.find(k.problem), std::string::npos) << k.what << "\n  got: " << load.error;
    // A line break would mean more than one message, or one that does not fit on a single line.
    EXPECT_EQ(load.error.find('\n'), std::string::npos) << k.what;
  }
}

}  // namespace
