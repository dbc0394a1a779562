// Previews in the garage change only what the showroom shows: building a list, tapping an item
// that is not owned and backing out never rewrite the stored finish. Stored choices reach the
// showroom car through the garage's events and are there again after a restart.

#include <gtest/gtest.h>

#include "game/catalog_records.h"
#include "garage/car_info.h"
#include "garage/garage_util.h"
#include "garage/ui_list_car.h"
#include "garage/ui_list_custom.h"
#include "garage_test_support.h"

namespace {

// Car 1 wearing an owned paint (the second GOLD paint) and owning the first GOLD decal.
PlayerModel PaintedRecord(const Catalog& c, int32_t& paint, int32_t& decal) {
  PlayerModel p = RecordWith(50);
  paint = c.colors.listItems[static_cast<size_t>(FirstItem(c.colors, PRICE_TYPE::GOLD))].ID;
  decal = c.decals.listItems[static_cast<size_t>(FirstItem(c.decals, PRICE_TYPE::GOLD))].ID;
  p.UnlockColor(paint);
  p.UnlockDecal(decal);
  p.SetColor(paint);
  return p;
}

int IndexOfId(const CustomDatas& list, int32_t id) {
  for (size_t i = 0; i < list.listItems.size(); ++i)
    if (list.listItems[i].ID == id) return static_cast<int>(i);
  return -1;
}

// Any catalog entry of that list that the record does not own and that coins can buy.
int UnownedGold(const CustomDatas& list, const PlayerModel& p, bool paint) {
  for (size_t i = 0; i < list.listItems.size(); ++i) {
    const CustomModel& m = list.listItems[i];
    const bool owned = paint ? p.HasColor(m.ID) : p.HasDecal(m.ID);
    if (!owned && m.UnlockType == PRICE_TYPE::GOLD) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

TEST(GaragePreview, BackingOutOfAPreviewRestoresTheStoredFinishAndStoresNothing) {
  GarageWorld probe;  // only for the catalog
  int32_t paint = 0, decal = 0;
  PlayerModel seed = PaintedRecord(*probe.catalog, paint, decal);
  const Color paintColor = probe.catalog->GetColor(paint)->Mat.color;

  GarageWorld world(seed);
  ASSERT_TRUE(world.Start());
  EXPECT_EQ(world.StageColor(), paintColor);  // the stored paint, from the car-loaded event

  for (const char* tab : {"ListButton/btnColor", "ListButton/btnDecal"}) {
    const bool paintTab = std::string(tab).find("Color") != std::string::npos;
    ASSERT_TRUE(world.Click(tab)) << tab;
    world.engine.RunSeconds(1);
    UIListCustom* list = paintTab ? static_cast<UIListCustom*>(world.garage()->uiListColor.get())
                                  : world.garage()->uiListDecal.get();
    const CustomDatas& items = paintTab ? world.catalog->colors : world.catalog->decals;
    const int other = UnownedGold(items, world.player(), paintTab);
    ASSERT_GE(other, 0);
    ASSERT_TRUE(world.ClickItem(list, other));
    const CustomModel& previewed = items.listItems[static_cast<size_t>(other)];
    if (paintTab)
      EXPECT_EQ(world.StageColor(), previewed.Mat.color);
    else
      EXPECT_EQ(world.StagePattern(), previewed.Mat.pattern);
    EXPECT_TRUE(world.garage()->btnBuy->gameObject().activeSelf());

    ASSERT_TRUE(world.Click("btnBack"));
    world.engine.RunSeconds(1);
    EXPECT_EQ(world.garage()->currentState, GarageState::Main);
    EXPECT_EQ(world.StageColor(), paintColor) << tab;
    EXPECT_EQ(world.StagePattern(), "");
    const PlayerCar* record = world.player().CurrentCar();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->carCusom, CAR_CUSTOM::COLOR) << tab;  // opening the decal list stored nothing
    EXPECT_EQ(record->color, paint);
    EXPECT_EQ(record->decal, 0);
    ASSERT_TRUE(world.Stored());
    EXPECT_EQ(world.Stored()->CurrentCar()->carCusom, CAR_CUSTOM::COLOR);
    EXPECT_EQ(world.Stored()->currentDecal, 0);
    EXPECT_FALSE(world.garage()->btnBuy->gameObject().activeSelf());
    EXPECT_TRUE(world.garage()->btnStart->gameObject().activeSelf());
  }
}

TEST(GaragePreview, TappingAnOwnedItemStoresItAndItSurvivesARestart) {
  GarageWorld probe;
  int32_t paint = 0, decal = 0;
  PlayerModel seed = PaintedRecord(*probe.catalog, paint, decal);
  const int wheelIndex = FirstItem(probe.catalog->wheels, PRICE_TYPE::GOLD);
  ASSERT_GE(wheelIndex, 0);
  const CustomModel wheel = probe.catalog->wheels.listItems[static_cast<size_t>(wheelIndex)];
  seed.UnlockWheel(wheel.ID);
  std::optional<PlayerModel> stored;
  {
    GarageWorld world(seed);
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.Click("ListButton/btnDecal"));
    world.engine.RunSeconds(1);
    ASSERT_TRUE(world.ClickItem(world.garage()->uiListDecal.get(),
                                IndexOfId(world.catalog->decals, decal)));
    ASSERT_TRUE(world.Click("ListButton/btnWheel"));  // straight across, not through Main
    world.engine.RunSeconds(1);
    ASSERT_TRUE(world.ClickItem(world.garage()->uiListWheel.get(), wheelIndex));
    ASSERT_TRUE(world.Click("btnBack"));
    stored = world.Stored();
  }
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->CurrentCar()->carCusom, CAR_CUSTOM::DECAL);
  EXPECT_EQ(stored->CurrentCar()->decal, decal);
  EXPECT_EQ(stored->currentWheel, wheel.ID);

  GarageWorld again(*stored);
  ASSERT_TRUE(again.Start());
  EXPECT_EQ(again.StagePattern(), again.catalog->GetDecal(decal)->Mat.pattern);
  // The wheel models on the stage are the stored set's: its shape names the rim material.
  GameObject* car = GarageController::Instance->carInstance.get();
  ASSERT_NE(car, nullptr);
  Transform* rim = car->transform().Find("Wheel_FL/Wheel/Hub");
  ASSERT_NE(rim, nullptr);
  EXPECT_EQ(rim->gameObject().GetComponent<MeshRenderer>()->sharedMaterial()->name,
            "WheelRim_" + wheel.wheel.shape);
  int models = 0;
  for (const auto& child : car->transform().Find("Wheel_FL")->gameObject().children())
    models += child->activeSelf();
  EXPECT_EQ(models, 1);  // the template's own tyre went
}

TEST(GaragePreview, ACarNotOwnedShowsItsBasePaintAndBaseStats) {
  GarageWorld probe;
  int32_t paint = 0, decal = 0;
  PlayerModel seed = PaintedRecord(*probe.catalog, paint, decal);
  seed.SetDecal(decal);  // the current car wears a decal
  GarageWorld world(seed);
  ASSERT_TRUE(world.Start());
  const int index = FirstCar(*world.catalog, PRICE_TYPE::GOLD);
  const CarModel& car = world.catalog->cars.listCars[static_cast<size_t>(index)];
  ASSERT_GT(car.baseColor, 0);
  ASSERT_TRUE(world.ClickItem(world.garage()->uiListCar.get(), index));
  world.engine.RunSeconds(1);
  EXPECT_EQ(world.StageColor(), world.catalog->GetColor(car.baseColor)->Mat.color);
  EXPECT_EQ(world.StagePattern(), "");
  CarInfo* info = world.garage()->carInfo.get();
  EXPECT_EQ(info->speedTxt->text, PlainNumber(car.speed));
  EXPECT_NEAR(info->speedSlider->value(), car.speed / CarInfo::kStatScale, 1e-3);
  EXPECT_FALSE(info->btnUpgrade->gameObject().activeSelf());
  // Back on the owned car, its decal shows again.
  ASSERT_TRUE(world.ClickItem(world.garage()->uiListCar.get(), 0));
  EXPECT_EQ(world.StagePattern(), world.catalog->GetDecal(decal)->Mat.pattern);
  EXPECT_TRUE(info->btnUpgrade->gameObject().activeSelf());
}

TEST(GaragePreview, ANewTabResetsTheBuyButtonSoItNeverBuysTheLastTabsPreview) {
  GarageWorld world(RecordWith(100000));
  ASSERT_TRUE(world.Start());
  const int paint = FirstItem(world.catalog->colors, PRICE_TYPE::GOLD);
  ASSERT_TRUE(world.Click("ListButton/btnColor"));
  world.engine.RunSeconds(1);
  ASSERT_TRUE(world.ClickItem(world.garage()->uiListColor.get(), paint));
  ASSERT_TRUE(world.garage()->btnBuy->gameObject().activeSelf());
  const Color previewed = world.StageColor();

  ASSERT_TRUE(world.Click("ListButton/btnWheel"));  // straight across
  world.engine.RunSeconds(1);
  EXPECT_FALSE(world.garage()->btnBuy->gameObject().activeSelf());
  world.garage()->OnClickBuy();
  EXPECT_EQ(world.player().currentGold, 100000);
  EXPECT_TRUE(world.player().listColor.empty());
  EXPECT_TRUE(world.player().listWheel.size() == 1);
  EXPECT_EQ(world.StageColor(), previewed);  // the paint preview stays on the model meanwhile
}

TEST(GarageListAppearance, ItemsPopInOneAfterAnotherThenTheCurrentCarIsCentred) {
  GarageWorld world;
  ASSERT_TRUE(world.Start());
  UIListCar* list = world.garage()->uiListCar.get();
  const int n = static_cast<int>(world.catalog->cars.listCars.size());
  ASSERT_GT(n, 6);
  list->uiScroll->SetHorizontalNormalizedPosition(1);  // scrolled away to the end
  list->LoadListCar(1);
  world.engine.RunFrames(1);
  auto scale = [&](int i) { return list->ChildAt(i)->transform().localScale().x; };
  EXPECT_GT(scale(0), 0);
  EXPECT_EQ(scale(n - 1), 0);  // still waiting its turn
  world.engine.RunSeconds(0.05f * static_cast<float>(n) + 0.5f);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(scale(i), 1, 1e-3) << i;
  EXPECT_LT(list->uiScroll->horizontalNormalizedPosition(), 0.01f);  // car 1 is first: far left
}
