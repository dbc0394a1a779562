/*
 * Exercises the player record in memory: its defaults, its lookups and setters for levels, cars
 * and unlock lists, and its upgrade calls. An upgrade also saves the record through Utility, so
 * tests that upgrade first bind Utility to an in-memory store. Price lookups read the bound car
 * catalog instead, which a fake supplies for as long as it is in scope. Where a car or a price
 * can't be found, the tests pin the log text as well as the result.
 */
#include <gtest/gtest.h>

#include "game/player_model.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "save_test_support.h"

namespace {

const DateTime kNow = *DateTime::FromCivil(2024, 5, 17, 9, 30, 0);

TEST(PlayerModel, NewPlayerDefaults) {
  // The clock has to be pinned before the record is built, because a new record takes lastLogin
  // from the current time.
  FixedClock clock(kNow);
  PlayerModel p;
  EXPECT_TRUE(p.sound && p.music && !p.shadow);
  EXPECT_EQ(p.driveDirect, PlayerModel::DriveDirect::Left);
  EXPECT_EQ(p.driveType, VehicleControlKind::TouchButtons);
  EXPECT_EQ(p.currentCar, 1);
  EXPECT_EQ(p.currentWheel, 1);
  EXPECT_EQ(p.currentVolant, 1);
  EXPECT_EQ(p.currentDecal, 0);
  EXPECT_EQ(p.currentColor, 0);
  EXPECT_EQ(p.unlockLevel, 1);
  EXPECT_EQ(p.freeSpin, 1);
  EXPECT_EQ(p.adsSpin, 0);
  EXPECT_EQ(p.magnet, 5);
  EXPECT_FALSE(p.chooseLang || p.chooseAge);
  EXPECT_TRUE(p.firstStart && p.firstOpen);
  EXPECT_EQ(p.lastLogin, kNow);
  EXPECT_EQ(p.lastLogin.kind, DateTimeKind::Utc);
  EXPECT_EQ(p.lastClaim.ticks, 0);
  EXPECT_EQ(p.remoteConfig, RemoteConfig{});
  EXPECT_EQ(p.levelData, nullptr);
  ASSERT_EQ(p.levels.size(), 1u);
  EXPECT_EQ(p.levels[0].ID, 1);
  EXPECT_EQ(p.levels[0].Mode, LEVEL_MODE::GT_STUNT);
  EXPECT_TRUE(p.levels[0].Unlock && p.levels[0].FirstTime);
  EXPECT_EQ(p.listCar, std::vector<PlayerCar>{PlayerCar(1)});
  EXPECT_EQ(p.listWheel, std::vector<int32_t>{1});
  EXPECT_EQ(p.listVolant, std::vector<int32_t>{1});
  EXPECT_TRUE(p.listDecal.empty() && p.listColor.empty());
  EXPECT_EQ(p.version, 1);
  EXPECT_TRUE(p.HasCar(1) && p.HasWheel(1));
}

TEST(PlayerModel, EntryConstructors) {
  PlayerCar car(7);
  EXPECT_EQ(car.carId, 7);
  EXPECT_EQ(car.wheel, 1);
  EXPECT_EQ(car.carCusom, CAR_CUSTOM::NONE);
  EXPECT_EQ(PlayerCar().carId, 1);

  PlayerLevel plain;
  EXPECT_EQ(plain.ID, 1);
  PlayerLevel level(4, LEVEL_MODE::MULTI);
  EXPECT_EQ(level.ID, 4);
  EXPECT_EQ(level.Mode, LEVEL_MODE::MULTI);
  EXPECT_TRUE(level.FirstTime);
  EXPECT_FALSE(level.Unlock || level.Current);
  EXPECT_EQ(PlayerLevel(4).Mode, LEVEL_MODE::GT_STUNT);

  PlayerModel p;
  p.ResetDaily();
  // A new record has adsSpin 0, so the 5 comes from ResetDaily; freeSpin was already 1 and stays
  // there.
  EXPECT_EQ(p.adsSpin, 5);
  EXPECT_EQ(p.freeSpin, 1);
}

TEST(PlayerModel, HasCarCountsCarOneWithoutEntry) {
  PlayerModel p;
  // With the list empty, only a special rule for id 1 can make HasCar(1) true; CurrentCar still
  // looks for a real entry and answers null.
  p.listCar.clear();
  EXPECT_TRUE(p.HasCar(1));
  EXPECT_FALSE(p.HasCar(2));
  p.listCar.emplace_back(2);
  EXPECT_TRUE(p.HasCar(2));
  EXPECT_EQ(p.CurrentCar(), nullptr);  // car 1 has no entry
}

TEST(PlayerModel, GetLevelNeverInserts) {
  PlayerModel p;
  // A miss returns a level built on the spot with the id that was asked for, locked and not yet
  // played. The size check shows it is not added to the record.
  PlayerLevel seven = p.GetLevel(7, LEVEL_MODE::GT_STUNT);
  EXPECT_EQ(seven.ID, 7);
  EXPECT_FALSE(seven.Unlock);
  EXPECT_TRUE(seven.FirstTime);
  EXPECT_EQ(p.levels.size(), 1u);
  // The same id in another mode is another level.
  EXPECT_FALSE(p.GetLevel(1, LEVEL_MODE::TORVOLT).Unlock);
  EXPECT_TRUE(p.GetLevel(1, LEVEL_MODE::GT_STUNT).Unlock);
}

TEST(PlayerModel, SetLevelDataKeysOnIdAndMode) {
  PlayerModel p;
  PlayerLevel stunt(3, LEVEL_MODE::GT_STUNT);
  stunt.CurrentStar = 2;
  p.SetLevelData(3, stunt);
  PlayerLevel torvolt(3, LEVEL_MODE::TORVOLT);
  torvolt.CurrentStar = 1;
  p.SetLevelData(3, torvolt);
  // Three entries: the default level 1, then level 3 once for each mode. A key of the id alone
  // would leave two.
  ASSERT_EQ(p.levels.size(), 3u);
  EXPECT_EQ(p.GetLevel(3, LEVEL_MODE::GT_STUNT).CurrentStar, 2);

  torvolt.CurrentStar = 3;
  torvolt.BestTime = 41;
  // Index 2 already holds id 3 in TORVOLT, so that entry is overwritten and goes from 1 star to 3,
  // while the GT_STUNT entry keeps its 2.
  p.SetLevelData(3, torvolt);  // replaces in place
  ASSERT_EQ(p.levels.size(), 3u);
  EXPECT_EQ(p.levels[2], torvolt);
  EXPECT_EQ(p.GetLevel(3, LEVEL_MODE::GT_STUNT).CurrentStar, 2);
}

TEST(PlayerModel, UnlockListsHoldNoDuplicates) {
  PlayerModel p;
  p.UnlockColor(4);
  p.UnlockColor(4);
  p.UnlockDecal(2);
  // Wheel 1 is in the default list, so this adds nothing; wheel 3 is new and goes at the end,
  // giving {1, 3}.
  p.UnlockWheel(1);
  p.UnlockWheel(3);
  EXPECT_EQ(p.listColor, std::vector<int32_t>{4});
  EXPECT_EQ(p.listDecal, std::vector<int32_t>{2});
  EXPECT_EQ(p.listWheel, (std::vector<int32_t>{1, 3}));
  EXPECT_TRUE(p.HasColor(4) && p.HasDecal(2) && p.HasWheel(3));
  EXPECT_FALSE(p.HasColor(2) || p.HasDecal(4));
}

TEST(PlayerModel, FinishSettersChangeTheCurrentCar) {
  PlayerModel p;
  // The setters write to the entry of the current car, so car 5 needs one before it is selected.
  // It lands at index 1 and leaves car 1 at index 0 for the last check.
  p.listCar.emplace_back(5);
  p.currentCar = 5;
  p.SetColor(8);
  EXPECT_EQ(p.currentColor, 8);
  EXPECT_EQ(p.CurrentCar()->color, 8);
  EXPECT_EQ(p.CurrentCar()->carCusom, CAR_CUSTOM::COLOR);
  // carCusom follows the latest finish applied: SetColor left it at COLOR and this moves it to
  // DECAL.
  p.SetDecal(3);
  EXPECT_EQ(p.currentDecal, 3);
  EXPECT_EQ(p.CurrentCar()->decal, 3);
  EXPECT_EQ(p.CurrentCar()->carCusom, CAR_CUSTOM::DECAL);
  p.SetWheel(2);
  EXPECT_EQ(p.currentWheel, 2);
  EXPECT_EQ(p.CurrentCar()->wheel, 2);
  EXPECT_EQ(p.listCar[0], PlayerCar(1));  // the other car keeps its finish
}

// A record that lost car 1's entry gets one back when car 1 is dressed or upgraded; a missing
// entry for any other car changes nothing and says so.
TEST(PlayerModel, MissingCurrentCarEntry) {
  // UpgradeGrip below saves the record, so a store has to be bound even though this test never
  // reads it.
  MemoryPreferenceStore store;
  UtilityBinding bind(&store, "com.test");
  LogCapture log;

  PlayerModel p;
  p.listCar.clear();
  p.SetWheel(4);
  ASSERT_EQ(p.listCar.size(), 1u);
  EXPECT_EQ(p.listCar[0].carId, 1);
  EXPECT_EQ(p.listCar[0].wheel, 4);
  p.listCar.clear();
  p.UpgradeGrip();
  ASSERT_EQ(p.listCar.size(), 1u);
  EXPECT_EQ(p.listCar[0].gripLevel, 1);

  p.currentCar = 9;
  // Taken after car 1 got its entry back, so the comparison covers a list with one car at grip
  // level 1, not an empty one.
  PlayerModel before = p;
  p.SetColor(2);
  p.SetDecal(2);
  p.SetWheel(2);
  p.UpgradeSpeed();
  EXPECT_EQ(p.listCar, before.listCar);
  EXPECT_EQ(p.currentColor, before.currentColor);
  EXPECT_EQ(p.currentWheel, before.currentWheel);
  // One message for each of the four calls: three setters and one upgrade.
  EXPECT_EQ(log.Count("current car 9 is not in listCar"), 4u);
}

TEST(PlayerModel, UpgradesRaiseOneStatAndSave) {
  MemoryPreferenceStore store;
  UtilityBinding bind(&store, "com.test");
  PlayerModel p;
  p.listCar.emplace_back(3);
  p.currentCar = 3;
  p.UpgradeAccel();
  p.UpgradeSpeed();
  p.UpgradeSpeed();
  p.UpgradeGrip();
  p.UpgradeBrake();
  p.UpgradeBrake();
  p.UpgradeBrake();
  // One write per upgrade: 1 accel + 2 speed + 1 grip + 3 brake = 7.
  EXPECT_EQ(store.writes, 7);
  EXPECT_EQ(p.GetLevelAccel(3), 1);
  EXPECT_EQ(p.GetLevelSpeed(3), 2);
  EXPECT_EQ(p.GetLevelGrip(3), 1);
  EXPECT_EQ(p.GetLevelBrake(3), 3);
  EXPECT_EQ(p.GetLevelSpeed(1), 0);
  EXPECT_EQ(p.GetLevelSpeed(42), 0);  // no entry
  // The stored copy equals the record in memory, so the last write came after the last level was
  // raised.
  EXPECT_EQ(Utility::LoadGameData().listCar, p.listCar);
}

TEST(PlayerModel, UpgradePriceIsTheTrackBaseAtEveryLevel) {
  FakeCarCatalog catalog;
  catalog.cars[1] = {Upgrade(UPGRADE_TYPE::ACCEL, 100), Upgrade(UPGRADE_TYPE::SPEED, 250),
                     Upgrade(UPGRADE_TYPE::GRIP, 300), Upgrade(UPGRADE_TYPE::BRAKE, 450)};
  // Found by type, not by position.
  catalog.cars[2] = {Upgrade(UPGRADE_TYPE::BRAKE, 7), Upgrade(UPGRADE_TYPE::SPEED, 8),
                     Upgrade(UPGRADE_TYPE::SPEED, 99)};
  PlayerModel p;
  EXPECT_EQ(p.GetPriceAccel(1), 100.0f);
  EXPECT_EQ(p.GetPriceSpeed(1), 250.0f);
  EXPECT_EQ(p.GetPriceGrip(1), 300.0f);
  EXPECT_EQ(p.GetPriceBrake(1), 450.0f);
  // Two speed levels bought, yet the price below is still the base of 250.
  p.listCar[0].speedLevel = 2;
  EXPECT_EQ(p.GetPriceSpeed(1), 250.0f);
  EXPECT_EQ(p.GetPriceBrake(2), 7.0f);
  // Car 2 has two SPEED tracks, 8 and 99, and the first one found wins.
  EXPECT_EQ(p.GetPriceSpeed(2), 8.0f);
}

TEST(PlayerModel, UpgradePriceLookupsThatMissAnswerZero) {
  LogCapture log;
  {
    // The inner scope ends the fake's life, and its destructor unbinds the catalog; the last price
    // lookup in this test depends on that.
    FakeCarCatalog catalog;
    catalog.cars[2] = {Upgrade(UPGRADE_TYPE::SPEED, 8)};
    PlayerModel p;
    EXPECT_EQ(p.GetPriceAccel(77), 0.0f);
    EXPECT_TRUE(log.Contains("the catalog has no car 77"));
    // Car 2 is in the catalog but has only a SPEED track, so this is a different miss from the
    // unknown car 77 and logs its own text.
    EXPECT_EQ(p.GetPriceGrip(2), 0.0f);
    EXPECT_TRUE(log.Contains("car 2 has no GRIP upgrade"));
  }
  EXPECT_EQ(PlayerModel().GetPriceSpeed(1), 0.0f);
  EXPECT_TRUE(log.Contains("no car catalog is bound"));
}

}  // namespace
