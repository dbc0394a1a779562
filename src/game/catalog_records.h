#pragma once
// The records of the catalog and the lists that hold them: cars, paints, decals, wheel sets,
// steering wheels, level modes with their levels, daily and spin-wheel rewards, languages.
// Authored in assets/catalog.json (catalog_loader.h); the save record holds only their ids.
// Fields keep the order and names the game design gives them; fields of our own come last.

#include <cstdint>
#include <string>
#include <vector>

#include "game/catalog_enums.h"
#include "game/enums.h"
#include "game/upgrade_item.h"
#include "platform/core/math.h"
#include "platform/core/template.h"

class PlayerModel;

// ---- cars ------------------------------------------------------------------------------------

// What the car templates are built from; the game's rules never read it.
struct CarBody {
  float length = 4.2f;               // metres, bumper to bumper
  float width = 1.8f;                // metres, without mirrors
  float height = 1.3f;               // metres, ground to roof
  float wheelBase = 2.6f;            // metres, front axle to rear axle
  float track = 1.55f;               // metres, left wheel centre to right wheel centre
  float wheelRadius = 0.33f;         // metres, of the car's own wheels (wheel sets scale it)
  float mass = 1200;                 // kilograms
  Color bodyColor = Color::white();  // body before any paint or decal
  Color trimColor = Color::black();  // bumpers, mirrors, window frames
};

struct CarModel {
  int32_t carId = 0;  // 1 for the starter car
  // Coins (GOLD), rewarded ads to watch (ADS), the level whose completion gives the car
  // (LEVEL) or the login day of the daily reward that gives it (DAY).
  int32_t price = 0;
  PRICE_TYPE unlockType = PRICE_TYPE::FREE;
  bool isTrial = false;   // read by nothing
  std::string carName;    // shown in upper case
  Template carSource;     // the drivable car; empty until the car templates build it from `body`
  Template carGhost;      // read by nothing
  int32_t baseColor = 0;  // paint shown while no owned paint is chosen
  int32_t baseDecal = 0;  // decal shown by default
  std::string carThumb;   // picture name of the list and claim thumbnail
  std::string carDes;     // read by nothing
  int32_t star = 0;       // filled stars shown for the car
  float speed = 0;        // top speed for the vehicle physics; also the shown speed stat
  float accel = 0;        // shown stats
  float brake = 0;
  float grid = 0;                                         // grip
  std::vector<UpgradeItem> upgrades = DefaultUpgrades();  // by position: accel, speed, grip, brakes
  CarBody body;

  float GetPriceUpgrade(int level, UPGRADE_TYPE type) const;  // priceBase of that track, or 0
  static std::vector<UpgradeItem> DefaultUpgrades();          // "Accel", "Speed", "Steer", "Brake"
};

struct CarData {
  std::vector<CarModel> listCars;
};

// ---- paints, decals, wheel sets, steering wheels ---------------------------------------------

// What a paint or a decal puts on the car body; the renderer turns it into a material.
struct BodyMaterial {
  Color color = Color::white();         // the body colour
  std::string pattern;                  // decal pattern ("stripes", "flames", ...); empty: paint
  Color patternColor = Color::black();  // ink of the pattern
  float metallic = 0;                   // 0 matte .. 1 mirror-like
};

// The wheel model a wheel set puts on the car; the car templates build it.
struct WheelStyle {
  std::string shape;       // rim shape name ("spoke5", "mesh", ...)
  float radiusFactor = 1;  // times the car's own wheel radius
  float widthFactor = 1;   // times the car's own tyre width
};

struct CustomModel {
  enum class ScreenOrientation : int32_t { Portrait = 1, Landscape = 3 };

  int32_t ID = 0;  // unique within its list
  std::string Name;
  int32_t Price = 0;  // coins or rewarded ads to watch, by UnlockType
  PRICE_TYPE UnlockType = PRICE_TYPE::FREE;
  std::string Thumb;                     // picture name of the list thumbnail
  BodyMaterial Mat;                      // paints and decals
  ::Color ColorCode = ::Color::white();  // read by nothing
  Template Source;          // wheel sets: the wheel model; empty until the car templates build it
  std::string Description;  // read by nothing
  ScreenOrientation Orientation = ScreenOrientation::Landscape;  // read by nothing
  WheelStyle wheel;                                              // wheel sets only
};

struct CustomDatas {
  CUSTOM_TYPE type = CUSTOM_TYPE::NONE;
  std::vector<CustomModel> listItems;

  const CustomModel* Find(int32_t id) const;  // first item with that ID; null when none
};

// ---- levels ----------------------------------------------------------------------------------

struct LevelModel {
  int32_t levelId = 0;    // unique within its mode; 1, 2, 3... in play order
  std::string levelName;  // upper case in the level select
  Template levelSource;   // the track; empty until the level code builds it from `trackFile`
  LEVEL_MODE levelMode = LEVEL_MODE::GT_STUNT;
  float levelTime = 0;   // time limit in seconds; also the reference of the star rating
  int32_t baseGold = 0;  // coin reward base
  // Per run: only one run of a level can be in progress, since these live in the catalog.
  int32_t totalGold = 0;      // coins paid for a failed run
  int32_t collectedCoin = 0;  // coins picked up on the track
  int64_t currentTime = 0;    // start of the run, whole seconds since 1970-01-01 UTC
  int64_t bestTime = 0;       // read by no game path
  int32_t star = 0;           // reset per run; read by no game path
  int32_t currentStar = 0;    // read by no game path
  bool firstTime = false;     // read by no game path
  bool unlock = false;        // open regardless of progress
  bool current = false;       // read by no game path
  bool x2Coin = false;        // per run: the coin reward is doubled
  bool magnet = false;        // per run: the coin magnet is on
  int32_t skybox = 0;         // read by no game path
  std::string trackFile;      // "levels/gt_stunt_01.json", under the assets folder

  LevelModel() = default;
  LevelModel(int32_t levelId, std::string levelName);  // GT_STUNT, firstTime, no other flags

  void ResetLevel();  // clears the per-run fields; currentTime = now (the bound clock)
};

struct LevelMode {
  int32_t ID = 0;  // what the record's currentMode selects in the level select; equals `mode`
  std::string Name;
  LEVEL_MODE mode = LEVEL_MODE::GT_STUNT;  // the key of the level lookups
  std::string Thumb;                       // picture name
  bool Lock = false;                       // read by nothing
  std::vector<LevelModel> listLevels;      // in play order
};

// The level lookups read the record's currentLevel and currentMode.
struct LevelData {
  std::vector<LevelMode> modes;

  LevelModel* CurrentLevel(const PlayerModel& player);  // null when none
  const LevelModel* CurrentLevel(const PlayerModel& player) const;
  int TotalLevel() const;                            // levels of all modes together
  LevelModel* NextLevel(const PlayerModel& player);  // the level after the current one
  const LevelModel* NextLevel(const PlayerModel& player) const;
};

// ---- rewards and languages -------------------------------------------------------------------

struct RewardModel {
  int32_t ID = 0;  // daily rewards: the login day, from 1
  REWARD_TYPE Type = REWARD_TYPE::GOLD;
  int32_t Value = 100;  // coins, or the car id for CAR
  std::string Name = "Gold";
  std::string Thumb;  // picture names
  std::string Icon;
  ::Color Color = ::Color::white();  // spin wheel: colour of the sector's number
  bool IsFree = true;
};

struct RewardData {
  REWARD_DATA_TYPE type = REWARD_DATA_TYPE::NONE;
  std::vector<RewardModel> listItems;
};

struct GachaData {
  std::vector<RewardModel> listGacha;  // one per sector of the spin wheel
};

struct LanguageModel {
  int32_t ID = 0;     // 1, 2, 3... in list order
  std::string name;   // the language name the localisation knows it by
  std::string thumb;  // picture name
};

struct LanguageData {
  std::vector<LanguageModel> listLanguage;
};
