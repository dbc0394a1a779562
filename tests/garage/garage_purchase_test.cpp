// Buying in the garage through its real buttons: cars with coins and by rewarded advertisements,
// paints, decals and wheel sets, upgrades. Coins are checked at payment, never go negative and
// are never taken twice, even for two presses in one frame.

#include <gtest/gtest.h>

#include "ads/ads_controller.h"
#include "game/catalog_records.h"
#include "game/data_manager.h"
#include "garage/car_info.h"
#include "garage/garage_util.h"
#include "garage/ui_list_car.h"
#include "garage/ui_list_custom.h"
#include "garage/ui_list_upgrade.h"
#include "garage_test_support.h"
#include "platform/core/number_format.h"

namespace {

// Each test builds a GarageWorld from a seed record, brings the garage up with Start, then sets
// currentGold on the live record so that a price is exactly met, missed by one coin or exceeded by
// a known remainder. A tap on a list item selects it, the shared buy or advertisement button is
// pressed, and the frames run afterwards let the answer arrive. Results are read from the live
// record, the stored copy and the widgets. Start has to succeed first, because the player, the
// garage and its lists are reached through singletons that exist only once the game is running.
const CarModel& CarAt(const GarageWorld& w, int index) {
  return w.catalog->cars.listCars[static_cast<size_t>(index)];
}

}  // namespace

// The car's full path: preview, buy, confirm, payment. Every button press is doubled within one
// frame, so a guard that only takes effect a frame later would show up as a second payment or a
// second list entry.
TEST(GarageCarPurchase, EnoughCoinsBuyTheCarOnceEvenWithDoublePresses) {
  GarageWorld world(RecordWith(100000));
  ASSERT_TRUE(world.Start());
  const int index = FirstCar(*world.catalog, PRICE_TYPE::GOLD);
  ASSERT_GE(index, 0);
  const CarModel& car = CarAt(world, index);
  // The ten coins on top make the outcome readable: one payment leaves 10, a second would leave 10
  // minus the price. The store was seeded with 100000, so the 10 read back from it further down
  // can only come from a save made after the payment.
  world.player().currentGold = car.price + 10;

  ASSERT_TRUE(world.ClickItem(world.garage()->uiListCar.get(), index));
  EXPECT_EQ(GarageController::Instance->currentCar, car.carId);  // previewed on the stage
  EXPECT_EQ(world.player().currentCar, 1);                       // not owned: not current
  EXPECT_FALSE(world.garage()->btnStart->gameObject().activeSelf());
  EXPECT_EQ(world.garage()->uiListCar->txtPrice->text, FormatN0(car.price));
  Button* buy = world.garage()->btnBuy.get();
  ASSERT_TRUE(buy->gameObject().activeSelf());
  EXPECT_FALSE(FindUiObject(world.screen(), "btnLevel", true)->activeSelf());

  // Two presses of buy in one frame, then two of confirm in one frame.
  EXPECT_TRUE(ClickButton(buy));
  // The answer to the second press is left unchecked on purpose: the button may refuse it or the
  // handler may ignore it. The coins and the entry count decide.
  ClickButton(buy);
  // Half a second for the pop-up to come up; ConfirmButton returns null until it is active.
  world.engine.RunFrames(30);
  Button* confirm = world.ConfirmButton();
  ASSERT_NE(confirm, nullptr);
  ClickButton(confirm);
  ClickButton(confirm);
  world.engine.RunFrames(30);

  EXPECT_EQ(world.player().currentGold, 10);
  EXPECT_TRUE(world.player().HasCar(car.carId));
  EXPECT_EQ(world.player().currentCar, car.carId);
  int entries = 0;
  // Adds 1 for each matching record. HasCar alone would also be satisfied by a car listed twice.
  for (const PlayerCar& c : world.player().listCar) entries += c.carId == car.carId;
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(world.StoredCoins(), 10);  // saved at once
  EXPECT_TRUE(world.garage()->btnStart->gameObject().activeSelf());
  EXPECT_FALSE(buy->gameObject().activeSelf());
}

TEST(GarageCarPurchase, TooFewCoinsChangeNothing) {
  GarageWorld world(RecordWith(0));
  ASSERT_TRUE(world.Start());
  const int index = FirstCar(*world.catalog, PRICE_TYPE::GOLD);
  const CarModel& car = CarAt(world, index);
  // One coin short is the closest amount that must still be refused, so a comparison that is off
  // by one fails here.
  world.player().currentGold = car.price - 1;

  ASSERT_TRUE(world.ClickItem(world.garage()->uiListCar.get(), index));
  Button* buy = world.garage()->btnBuy.get();
  EXPECT_TRUE(buy->gameObject().activeSelf());  // the price stays readable...
  EXPECT_FALSE(ClickButton(buy));               // ...but the button takes no tap
  world.garage()->OnClickBuy();                 // nor does a call past the button
  world.engine.RunFrames(30);
  // The refusal has to come before the confirmation opens, not only at payment.
  EXPECT_EQ(world.ConfirmButton(), nullptr);
  EXPECT_EQ(world.player().currentGold, car.price - 1);
  EXPECT_FALSE(world.player().HasCar(car.carId));
}

TEST(GarageCarPurchase, CoinsSpentWhileTheConfirmationIsOpenStopThePurchase) {
  GarageWorld world(RecordWith(0));
  ASSERT_TRUE(world.Start());
  const int index = FirstCar(*world.catalog, PRICE_TYPE::GOLD);
  const CarModel& car = CarAt(world, index);
  // Exactly the price is enough to open the confirmation. Taking one coin away while it is open
  // then proves that the balance is compared again when confirm is pressed.
  world.player().currentGold = car.price;
  ASSERT_TRUE(world.ClickItem(world.garage()->uiListCar.get(), index));
  ASSERT_TRUE(ClickButton(world.garage()->btnBuy.get()));
  world.engine.RunFrames(30);
  world.player().currentGold = car.price - 1;  // paid elsewhere meanwhile
  ASSERT_NE(world.ConfirmButton(), nullptr);
  ClickButton(world.ConfirmButton());
  world.engine.RunFrames(5);
  EXPECT_EQ(world.player().currentGold, car.price - 1);
  EXPECT_FALSE(world.player().HasCar(car.carId));
}

TEST(GarageCarPurchase, LevelAndDayCarsShowTheirConditionAndNoBuyButton) {
  GarageWorld world;
  ASSERT_TRUE(world.Start());
  for (PRICE_TYPE type : {PRICE_TYPE::LEVEL, PRICE_TYPE::DAY}) {
    const int index = FirstCar(*world.catalog, type);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(world.ClickItem(world.garage()->uiListCar.get(), index));
    GameObject* level = FindUiObject(world.screen(), "btnLevel", true);
    EXPECT_TRUE(level->activeSelf());
    EXPECT_FALSE(world.garage()->btnBuy->gameObject().activeSelf());
    EXPECT_FALSE(world.garage()->btnBuyAds->gameObject().activeSelf());
    EXPECT_FALSE(world.garage()->btnStart->gameObject().activeSelf());
    const std::string unlock = world.garage()->uiListCar->txtUnlock->text;
    // For these two types the price field holds the number in the unlock condition instead of a
    // coin amount, so its digits must appear in the text. This is a substring search, which leaves
    // the wording around the number free.
    EXPECT_NE(unlock.find(std::to_string(CarAt(world, index).price)), std::string::npos) << unlock;
    EXPECT_EQ(unlock, ToUpper(unlock));
    // A locked car hides the customisation tabs, and the tabs refuse it.
    EXPECT_FALSE(world.garage()->btnColor->gameObject().activeSelf());
    // The hidden tab cannot be clicked, so its handler is called directly; the state staying at
    // Main shows that the handler itself checks ownership.
    world.garage()->OnColor();
    EXPECT_EQ(world.garage()->currentState, GarageState::Main);
  }
}

TEST(GarageCarPurchase, RewardedAdsCountTowardsTheCarAndOnlyCompletedOnesOfThisReasonCount) {
  GarageWorld world;
  if (!AdsController::Instance) {  // the main scene may not carry one yet: the flow needs it
    Engine::ConstructionScope scope(world.engine);
    BuildAdsController(world.engine);
  }
  ASSERT_TRUE(world.Start());
  AdsController* ads = AdsController::Instance;
  ASSERT_NE(ads, nullptr);
  const int index = FirstCar(*world.catalog, PRICE_TYPE::ADS);
  ASSERT_GE(index, 0);
  const CarModel& car = CarAt(world, index);
  ASSERT_TRUE(world.ClickItem(world.garage()->uiListCar.get(), index));
  Button* buyAds = world.garage()->btnBuyAds.get();
  ASSERT_TRUE(buyAds->gameObject().activeSelf());
  UIListCar* list = world.garage()->uiListCar.get();

  // The network's answers stand in for watched advertisements.
  for (int watched = 1; watched <= car.price; ++watched) {
    // Every round must add exactly one. In the first, the press sets the reason to BUY_CAR, the
    // broken-off advertisement leaves the count at 0, the completed one under REVIVE leaves it at
    // 0, and the completed one under BUY_CAR makes it 1.
    ASSERT_TRUE(ClickButton(buyAds));
    EXPECT_EQ(GameController::Instance->adType, ADTYPE::BUY_CAR);
    ads->OnRewardComplete.Raise(false);  // closed early: no count
    EXPECT_EQ(list->currentAds, watched - 1);
    // The completion event carries only a bool, so the shared adType is the one thing that tells
    // the listeners whose advertisement it was. Overwriting it here plays the part of another
    // screen, and it must be put back before the completion that should count.
    GameController::Instance->adType = ADTYPE::REVIVE;  // another screen's advertisement
    ads->OnRewardComplete.Raise(true);
    EXPECT_EQ(list->currentAds, watched - 1);
    GameController::Instance->adType = ADTYPE::BUY_CAR;
    ads->OnRewardComplete.Raise(true);
    // The last round is left out because reaching the price hands over the car and resets the
    // count to 0, which is checked after the loop. With a price of 3, the label reads "BUY 1/3"
    // and then "BUY 2/3" here.
    if (watched < car.price) {
      EXPECT_EQ(list->currentAds, watched);
      EXPECT_EQ(list->txtAds->text,
                "BUY " + std::to_string(watched) + "/" + std::to_string(car.price));
      EXPECT_FALSE(world.player().HasCar(car.carId));
    }
  }
  EXPECT_TRUE(world.player().HasCar(car.carId));
  EXPECT_EQ(list->currentAds, 0);
  EXPECT_EQ(world.player().currentCar, 1);  // an ad purchase leaves the current car
  ASSERT_TRUE(world.Stored());
  EXPECT_TRUE(world.Stored()->HasCar(car.carId));
  // A late duplicate completion adds nothing.
  GameController::Instance->adType = ADTYPE::BUY_CAR;
  ads->OnRewardComplete.Raise(true);
  int entries = 0;
  for (const PlayerCar& c : world.player().listCar) entries += c.carId == car.carId;
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(list->currentAds, 0);
}

// ---- paints, decals, wheel sets ----------------------------------------------------------------

struct CustomCase {
  // Becomes the suffix of the test name, so it must be unique among the cases and hold only
  // letters, digits or underscores.
  const char* name;
  const char* tab;
  // A pointer to member names a list without needing a catalog, since the cases are created before
  // any world exists. The test applies it to its own world's catalog and also compares it to
  // choose the matching view and checks.
  CustomDatas Catalog::*list;
};

class GarageCustomPurchase : public ::testing::TestWithParam<CustomCase> {};

// One body serves all three kinds. Unlike a car, these items are paid for on the press of buy
// itself, with no confirmation, so two frames are enough before the coins are checked.
TEST_P(GarageCustomPurchase, BuysOncePaysOnceAndDressesTheStoredCar) {
  const CustomCase& c = GetParam();
  GarageWorld world(RecordWith(0));
  ASSERT_TRUE(world.Start());
  // The plain dot binds tighter than .*, so c.list is read first and then applied to the catalog.
  const CustomDatas& items = (*world.catalog).*c.list;
  const int index = FirstItem(items, PRICE_TYPE::GOLD);
  ASSERT_GE(index, 0);
  const CustomModel& item = items.listItems[static_cast<size_t>(index)];
  // One payment leaves exactly 5, in the live record and in the store.
  world.player().currentGold = item.Price + 5;

  ASSERT_TRUE(world.Click(c.tab));
  // The three views have different types, and a conditional expression needs a common one. The
  // casts bring the first two to the base class; the wheel list then converts by itself.
  UIListCustom* list =
      c.list == &Catalog::colors   ? static_cast<UIListCustom*>(world.garage()->uiListColor.get())
      : c.list == &Catalog::decals ? static_cast<UIListCustom*>(world.garage()->uiListDecal.get())
                                   : world.garage()->uiListWheel.get();
  world.engine.RunSeconds(1);
  ASSERT_TRUE(world.ClickItem(list, index));
  Button* buy = world.garage()->btnBuy.get();
  ASSERT_TRUE(buy->gameObject().activeSelf());
  EXPECT_EQ(list->txtPrice->text, FormatN0(item.Price));
  EXPECT_TRUE(ClickButton(buy));
  ClickButton(buy);  // same frame
  world.engine.RunFrames(2);

  PlayerModel& p = world.player();
  EXPECT_EQ(p.currentGold, 5);
  EXPECT_EQ(world.StoredCoins(), 5);
  EXPECT_FALSE(buy->gameObject().activeSelf());  // owned now
  const PlayerCar* record = p.CurrentCar();
  ASSERT_NE(record, nullptr);
  // Paint and decal go into the car's record along with carCusom, which says which of the two the
  // car wears. A wheel set is written in two places, the player's currentWheel and the car's own
  // wheel, and both must agree.
  if (c.list == &Catalog::colors) {
    EXPECT_TRUE(p.HasColor(item.ID));
    EXPECT_EQ(record->color, item.ID);
    EXPECT_EQ(record->carCusom, CAR_CUSTOM::COLOR);
    EXPECT_EQ(world.StageColor(), item.Mat.color);
  } else if (c.list == &Catalog::decals) {
    EXPECT_TRUE(p.HasDecal(item.ID));
    EXPECT_EQ(record->decal, item.ID);
    EXPECT_EQ(record->carCusom, CAR_CUSTOM::DECAL);
    EXPECT_EQ(world.StagePattern(), item.Mat.pattern);
  } else {
    EXPECT_TRUE(p.HasWheel(item.ID));
    EXPECT_EQ(p.currentWheel, item.ID);
    EXPECT_EQ(record->wheel, item.ID);
  }
}

// The full names look like
// Kinds/GarageCustomPurchase.BuysOncePaysOnceAndDressesTheStoredCar/Paint, so a filter for a
// single case needs the prefix and the suffix.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GarageCustomPurchase,
    ::testing::Values(CustomCase{"Paint", "ListButton/btnColor", &Catalog::colors},
                      CustomCase{"Decal", "ListButton/btnDecal", &Catalog::decals},
                      CustomCase{"Wheel", "ListButton/btnWheel", &Catalog::wheels}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GarageCustomPurchase, ItemsCoinsCannotBuyShowNoBuyButton) {
  // Plenty of coins, so that the price type is the only possible reason for the missing button and
  // the refused call.
  GarageWorld world(RecordWith(100000));
  ASSERT_TRUE(world.Start());
  const int ads = FirstItem(world.catalog->colors, PRICE_TYPE::ADS);
  ASSERT_GE(ads, 0);
  ASSERT_TRUE(world.Click("ListButton/btnColor"));
  world.engine.RunSeconds(1);
  ASSERT_TRUE(world.ClickItem(world.garage()->uiListColor.get(), ads));
  EXPECT_FALSE(world.garage()->btnBuy->gameObject().activeSelf());
  world.garage()->OnClickBuy();
  EXPECT_EQ(world.player().currentGold, 100000);
  EXPECT_FALSE(world.player().HasColor(world.catalog->colors.listItems[ads].ID));
}

// ---- upgrades ----------------------------------------------------------------------------------

TEST(GarageUpgrade, UpToTheMaximumThenTheButtonRefuses) {
  GarageWorld world(RecordWith(0));
  ASSERT_TRUE(world.Start());
  const CarModel& car = *world.catalog->GetCar(1);
  const UpgradeItem* accel = FindUpgrade(car, UPGRADE_TYPE::ACCEL);
  ASSERT_NE(accel, nullptr);
  ASSERT_GT(accel->maxLevel, 0);
  // Each level costs the same priceBase. With a maximum of 5 and a price of 100 this gives 400
  // coins: the loop below buys levels 1 to 4 and ends at 0, and the fifth is paid from the 100
  // added afterwards.
  world.player().currentGold = accel->priceBase * (accel->maxLevel - 1);  // exactly enough

  ASSERT_TRUE(ClickButton(world.garage()->carInfo->btnUpgrade.get()));
  world.engine.RunSeconds(1);
  EXPECT_EQ(world.garage()->currentState, GarageState::Upgrade);
  UIUpgradeItem* row = world.garage()->uiListUpgrade->uiAcel.get();
  ASSERT_TRUE(row->gameObject().activeInHierarchy());
  EXPECT_EQ(row->txtPrice->text, FormatN0(accel->priceBase));
  for (int level = 1; level < accel->maxLevel; ++level) {
    ASSERT_TRUE(ClickButton(row->btnUpgrade.get())) << level;
    world.engine.RunFrames(1);
    EXPECT_EQ(world.player().GetLevelAccel(1), level);
  }
  // The last step pressed twice in one frame: one level, paid once.
  world.player().currentGold += accel->priceBase;
  ASSERT_TRUE(ClickButton(row->btnUpgrade.get()));
  ClickButton(row->btnUpgrade.get());
  // By now the level is at its maximum and the coins are at 0, so a wrongly accepted call would
  // push one past its limit and the other below zero.
  world.garage()->uiListUpgrade->OnUpgradeAccel();  // past the button: refused as well
  world.engine.RunFrames(1);
  EXPECT_EQ(world.player().GetLevelAccel(1), accel->maxLevel);
  EXPECT_EQ(world.player().currentGold, 0);  // exactly the price: nothing left, never below
  EXPECT_EQ(world.StoredCoins(), 0);
  EXPECT_FALSE(ClickButton(row->btnUpgrade.get()));
  EXPECT_TRUE(row->txtMax->activeSelf());
  EXPECT_FALSE(row->Price->activeSelf());
  // The other rows are untouched and the stat panel shows the gain.
  EXPECT_TRUE(world.garage()->uiListUpgrade->uiSpeed->btnUpgrade->interactable);
  // Car 1 keeps a separate level for each stat, so buying acceleration must not move speed.
  EXPECT_EQ(world.player().GetLevelSpeed(1), 0);
  world.engine.RunSeconds(1);
  // The panel shows the catalog value plus baseValue for each level: a maximum of 5 with a
  // baseValue of 2 adds 10.
  EXPECT_EQ(world.garage()->carInfo->accelTxt->text,
            PlainNumber(car.accel + static_cast<float>(accel->maxLevel * accel->baseValue)));
}

TEST(GarageUpgrade, TooFewCoinsBuyNoLevel) {
  GarageWorld world(RecordWith(0));
  ASSERT_TRUE(world.Start());
  const UpgradeItem* grip = FindUpgrade(*world.catalog->GetCar(1), UPGRADE_TYPE::GRIP);
  ASSERT_NE(grip, nullptr);
  world.player().currentGold = grip->priceBase - 1;
  // Opens the upgrade list by its handler; the button that leads there is covered by the test
  // above.
  world.garage()->OnUpgrade();
  world.engine.RunSeconds(1);
  // Whether the press is refused by the button or by the handler does not matter here, so only the
  // level and the coins are checked.
  ClickButton(world.garage()->uiListUpgrade->uiGrip->btnUpgrade.get());
  EXPECT_EQ(world.player().GetLevelGrip(1), 0);
  EXPECT_EQ(world.player().currentGold, grip->priceBase - 1);
}
