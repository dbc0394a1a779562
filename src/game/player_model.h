#pragma once
// The save record: all of the player's progress and settings. The game controller owns the one
// live instance; every part of the game changes it in place and then saves it through Utility.

#include <cstdint>
#include <vector>

#include "game/date_time.h"
#include "game/enums.h"
#include "game/player_car.h"
#include "game/player_level.h"
#include "game/remote_config.h"

struct LevelModel;  // a catalog level; the record never holds any

class PlayerModel {
 public:
  enum class DriveDirect : int32_t { Left = 0, Right = 1 };  // side of the in-level drive controls

  // Fields in their stored order. Defaults are those of a new player.
  bool sound = true;  // sound effects (and the car's engine and brake sounds) on
  bool music = true;
  bool shadow = false;
  DriveDirect driveDirect = DriveDirect::Left;
  VehicleControlKind driveType = VehicleControlKind::TouchButtons;  // handed to the vehicle
  int32_t currentCar = 1;    // catalog id of the selected car
  int32_t trialCar = 0;      // car lent for trial runs; 0 = none
  int32_t trialCount = 0;    // trial runs left
  int32_t currentLevel = 1;  // level the next level start plays
  int32_t currentMode = 1;   // a LEVEL_MODE value; also the id of a catalog level mode
  int32_t unlockLevel = 1;   // number of unlocked levels
  int32_t currentWheel = 1;
  int32_t currentDecal = 0;  // 0 = none
  int32_t currentColor = 0;  // 0 = none
  int32_t currentVolant = 1;
  bool firstStart = true;    // picks the first-open native ad over the age one; never cleared
  int32_t dayLogin = 1;      // login-day counter of the daily reward
  bool dailyReward = false;  // today's daily reward has been claimed
  int32_t adsSpin = 0;       // set by the daily reset; read by nothing
  int32_t freeSpin = 1;      // free spins left today
  bool chooseLang = false;   // the first-run language question has been answered
  bool chooseAge = false;    // the first-run age question has been answered
  int32_t age = 0;           // unused
  bool firstOpen = true;     // read by nothing
  int32_t currentGold = 0;   // the player's coins
  DateTime lastLogin = DateTime::UtcNow();                     // time of the last start
  DateTime lastClaim = DateTime::MinValue(DateTimeKind::Utc);  // last daily-reward claim
  RemoteConfig remoteConfig;
  bool removeAds = false;
  bool showRate = false;         // the rating prompt has been answered
  bool showLevel = false;        // read by nothing
  bool completeLevel = false;    // the last level run ended in completion
  bool dailyRewardShow = false;  // the daily-reward pop-up has been shown today
  bool hasNitro = false;         // read by nothing
  int32_t completeCount = 0;     // levels finished since this start
  int32_t failCount = 0;         // reset at every start; nothing counts it up
  int32_t magnet = 5;            // read by nothing
  int32_t x2coin = 0;            // read by nothing
  const std::vector<LevelModel>* levelData = nullptr;  // never filled; always stored as null
  std::vector<PlayerLevel> levels = {DefaultLevel()};  // progress per (level id, mode)
  std::vector<PlayerCar> listCar = {PlayerCar(1)};     // owned cars; at most one entry per id
  std::vector<int32_t> listWheel = {1};                // owned wheel sets
  std::vector<int32_t> listVolant = {1};               // owned steering wheels
  std::vector<int32_t> listDecal;                      // owned decals
  std::vector<int32_t> listColor;                      // owned paints
  int32_t version = 1;  // record layout; a loaded 0 means "written before it existed"

  // ---- daily ---------------------------------------------------------------------------------
  void ResetDaily();  // adsSpin = 5, freeSpin = 1

  // ---- levels (keyed by id and mode) ---------------------------------------------------------
  PlayerLevel GetLevel(int32_t _levelId, LEVEL_MODE _mode) const;  // a copy; a fresh one if none
  void SetLevelData(int32_t _levelId, const PlayerLevel& _levelData);  // replace or append

  // ---- cars ----------------------------------------------------------------------------------
  bool HasCar(int32_t carId) const;  // car 1 always counts as owned
  PlayerCar* CurrentCar();           // entry of currentCar; null when there is none
  const PlayerCar* CurrentCar() const;

  // ---- finish of the current car (the callers save) ------------------------------------------
  void SetWheel(int32_t wheelID);
  void SetColor(int32_t colorID);  // the paint shows
  void SetDecal(int32_t decalID);  // the decal shows

  // ---- owned items (the callers save) --------------------------------------------------------
  bool HasWheel(int32_t id) const;
  bool HasColor(int32_t id) const;
  bool HasDecal(int32_t id) const;
  void UnlockWheel(int32_t id);  // no duplicates
  void UnlockColor(int32_t id);
  void UnlockDecal(int32_t id);

  // ---- upgrades ------------------------------------------------------------------------------
  int GetLevelAccel(int32_t carId) const;  // 0 when the car has no entry
  int GetLevelSpeed(int32_t carId) const;
  int GetLevelGrip(int32_t carId) const;
  int GetLevelBrake(int32_t carId) const;
  float GetPriceAccel(int32_t carId) const;  // next step's price from the catalog; 0 when unknown
  float GetPriceSpeed(int32_t carId) const;
  float GetPriceGrip(int32_t carId) const;
  float GetPriceBrake(int32_t carId) const;
  void UpgradeAccel();  // current car's level + 1, then saves
  void UpgradeSpeed();
  void UpgradeGrip();
  void UpgradeBrake();

  static PlayerLevel DefaultLevel();  // level 1, GT_STUNT, unlocked

 private:
  // The current car's entry for an operation that changes it. Car 1 gets an entry when it has
  // lost its own; for any other car without one this answers null and logs `operation`.
  PlayerCar* EntryForChange(const char* operation);
  float UpgradePrice(int32_t carId, UPGRADE_TYPE type) const;
  const PlayerCar* FindCar(int32_t carId) const;
};
