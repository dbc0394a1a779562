/*
 * Plays the car offer panel through a won car and through levels that offer none, with the
 * advertisement's outcome raised by hand. The world first starts a game controller, a data manager
 * and an ads controller, then sets the player's level and builds the panel. Each test runs a
 * frame, calls OnWatch, raises OnRewardComplete, and reads the result from the panel, the live
 * player record or the stored copy.
 */
#include "menus/claim_popup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ads/ads_controller.h"
#include "game/data_manager.h"
#include "game/game_controller.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "scenes/scene_registry.h"
#include "scenes/shell_test_support.h"

namespace {

// The controller with the shipped catalog, an advertising controller to raise outcomes on, and
// a car offer panel started at `level`.
struct OfferWorld {
  explicit OfferWorld(int level) {
    GameObject* obj = world.engine.CreateObject("GameController");
    controller = obj->AddComponent<GameController>();
    obj->AddComponent<DataManager>(*GameCatalog().catalog);
    ads = world.engine.CreateObject("Ads")->AddComponent<AdsController>();
    world.engine.RunFrames(1);
    // Written after the controller's first frame and before the panel exists, so the panel cannot
    // start up on another level.
    controller->_player.currentLevel = level;
    // The scope lasts to the end of the constructor and holds back Awake until then, so the
    // widgets assigned below are in place when the panel wakes.
    Engine::ConstructionScope scope(world.engine);
    GameObject* root = CreateUiObject(world.engine, "ClaimCar", nullptr);
    offer = root->AddComponent<pupClaimCar>();
    offer->imgCar = CreateUiObject(world.engine, "imgCar", root)->AddComponent<Image>();
    offer->txtGetCar = CreateUiObject(world.engine, "txt", root)->AddComponent<Text>();
    offer->btnAds = CreateUiObject(world.engine, "btnAds", root)->AddComponent<Button>();
    offer->btnNext = CreateUiObject(world.engine, "btnNext", root)->AddComponent<Button>();
  }
  // Counts entries instead of testing for presence, so a car given twice shows up as 2.
  int Owned(int carId) const {
    const auto& cars = controller->_player.listCar;
    return static_cast<int>(std::count_if(cars.begin(), cars.end(),
                                          [&](const PlayerCar& c) { return c.carId == carId; }));
  }
  // Its engine owns the objects behind the pointers below, which are valid only while the world
  // lives.
  ShellWorld world;
  GameController* controller = nullptr;
  AdsController* ads = nullptr;
  pupClaimCar* offer = nullptr;
};

TEST(PupClaimCar, OffersTheLevelsCarAndAddsItOnceAtOnce) {
  OfferWorld w(8);
  w.world.engine.RunFrames(1);
  EXPECT_TRUE(w.offer->offersCar);
  EXPECT_EQ(w.offer->numberReward, 7);
  EXPECT_EQ(w.offer->imgCar->sprite, w.offer->car7);
  EXPECT_EQ(w.offer->txtGetCar->text, "A NEW CAR");
  EXPECT_TRUE(w.offer->btnAds->gameObject().activeSelf());
  EXPECT_FALSE(w.offer->btnNext->gameObject().activeSelf());

  w.offer->OnWatch();
  EXPECT_EQ(w.controller->adType, ADTYPE::CLAIM_CAR);
  w.ads->OnRewardComplete.Raise(true);
  // The reason is set again by hand; otherwise the second outcome could be dropped for lacking
  // one, and the count of 1 would prove nothing about duplicates.
  w.controller->adType = ADTYPE::CLAIM_CAR;  // a second outcome for the same reason
  w.ads->OnRewardComplete.Raise(true);
  EXPECT_EQ(w.Owned(7), 1);
  EXPECT_EQ(w.controller->_player.currentCar, 7);
  EXPECT_EQ(w.world.Stored()->currentCar, 7);  // stored when won
  EXPECT_TRUE(w.offer->btnNext->gameObject().activeSelf());
  EXPECT_FALSE(w.offer->btnAds->gameObject().activeSelf());
}

TEST(PupClaimCar, OtherLevelsOfferNoAdvertisementAndLevelThreeGivesTheNitro) {
  struct Case {
    int level;
    bool nitro;
  } cases[] = {{3, true}, {4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    OfferWorld w(c.level);
    w.world.engine.RunFrames(1);
    EXPECT_FALSE(w.offer->offersCar);
    EXPECT_FALSE(w.offer->btnAds->gameObject().activeSelf());
    EXPECT_TRUE(w.offer->btnNext->gameObject().activeSelf());
    EXPECT_EQ(w.world.Stored()->hasNitro, c.nitro);
    // Called directly although the button is hidden, so the panel itself must refuse to give a
    // car.
    w.offer->OnWatch();
    w.ads->OnRewardComplete.Raise(true);
    EXPECT_EQ(w.Owned(1), 1);
    EXPECT_EQ(w.controller->_player.listCar.size(), 1u);  // no car given
  }
}

}  // namespace
