// The game controller's start-up with consent gathering in the scene: the first ad network
// starts only once advertisements may be requested, and the network watch gathers consent
// again each time the network returns.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/att_helper.h"
#include "ads/consent_controller.h"
#include "ads/consent_test_support.h"
#include "game/game_controller.h"
#include "platform/core/log.h"
#include "platform/sdk/attribution_service.h"
#include "scenes/scene_registry.h"

namespace {

using consenttest::ConsentWorld;

// The tests that call this add the consent controller first, so it is already in the scene when
// the game controller starts up.
GameController* AddGameController(ConsentWorld& world) {
  GameController* gc =
      world.engine().CreateObject("GameController")->AddComponent<GameController>();
  gc->logDebug = true;
  return gc;
}

// KonsaEvents returns everything written since the world was made, so these counts are totals and
// not what is new since the last look.
long CountOf(const std::vector<std::string>& events, const std::string& name) {
  return std::count(events.begin(), events.end(), name);
}

TEST(ConsentStartUp, NotRequiredStartsTheFirstAdNetwork) {
  ConsentWorld world("NotEEA");
  LogCapture log;
  world.AddController();
  GameController* gc = AddGameController(world);
  // adnovaLoading is the sign used throughout these tests that the first network's start was
  // reached.
  ASSERT_TRUE(world.Pump([&] { return gc->adnovaLoading; }, 2));
  EXPECT_EQ(world.KonsaEvents(), (std::vector<std::string>{"konsa_update_success_NotRequired",
                                                           "konsa_status_NotRequired"}));
  EXPECT_TRUE(log.Contains("KONSA status NotRequired"));  // logDebug is on
}

TEST(ConsentStartUp, TheMainSceneGathersConsentWithTheRunnersServices) {
  ConsentWorld world("EEA");
  AttributionService attribution{AttributionConfig{}};
  // The scene's helper finds this through the current Services, so it must be in place before the
  // scene loads.
  world.services.attribution = &attribution;
  // The static flag may be left over from an earlier test in the same process, and the helper
  // would then start nothing. It is cleared again at the end for the tests that follow.
  ATTHelper::isAttriboAdRevenueStarted = false;
  RegisterStuntlineScenes(world.engine(), std::make_shared<Catalog>(ShellWorld::SmallCatalog()));
  ASSERT_NE(world.engine().scenes().LoadSceneNow("1_MainScene"), nullptr);
  ASSERT_TRUE(ConsentController::Instance);
  EXPECT_EQ(ConsentController::Instance->service, world.consent.get());
  EXPECT_TRUE(attribution.adRevenueStarted());
  std::shared_ptr<ConsentForm> form = world.WaitForForm();
  ASSERT_TRUE(form);
  ASSERT_TRUE(form->Answer(ConsentChoice::Accept));
  ASSERT_TRUE(world.Pump([] { return GameController::Instance->adnovaLoading; }, 2));
  ATTHelper::isAttriboAdRevenueStarted = false;
}

TEST(ConsentStartUp, RequiredWaitsForTheAnswer) {
  ConsentWorld world("EEA");
  world.AddController();
  GameController* gc = AddGameController(world);
  std::shared_ptr<ConsentForm> form = world.WaitForForm();
  ASSERT_TRUE(form);
  // Three seconds is longer than the two that the other tests allow for the network to start, so a
  // false here means that it is held back and not merely slow.
  world.PumpSeconds(3);
  EXPECT_FALSE(gc->adnovaLoading);
  ASSERT_TRUE(form->Answer(ConsentChoice::Accept));
  ASSERT_TRUE(world.Pump([&] { return gc->adnovaLoading; }, 2));
}

TEST(ConsentStartUp, TheNetworkLostThenBackGathersAgainAndTheAdNetworkStartsOnce) {
  ConsentWorld world("EEA");
  // The network is cut before either controller exists, so the very first exchange is the one that
  // fails.
  world.engine().application().SetReachable(false);
  ConsentController* consent = world.AddController();
  GameController* gc = AddGameController(world);
  world.PumpSeconds(3);
  EXPECT_FALSE(gc->adnovaLoading);
  EXPECT_FALSE(gc->isNetWork);
  EXPECT_TRUE(consent->HasUnknownError);
  EXPECT_EQ(world.consent->pendingForm(), nullptr);

  // The network returns: the watch asks again and the player answers this time.
  world.engine().application().SetReachable(true);
  // Nothing here asks for consent directly; the form can only come from the watch noticing the
  // change.
  std::shared_ptr<ConsentForm> form = world.WaitForForm();
  ASSERT_TRUE(form);
  EXPECT_TRUE(gc->isNetWork);
  ASSERT_TRUE(form->Answer(ConsentChoice::Accept));
  ASSERT_TRUE(world.Pump([&] { return gc->adnovaLoading; }, 2));
  world.PumpSeconds(1);

  // Lost and back again: one more exchange, whose step meets InitAdnova's guard.
  world.engine().application().SetReachable(false);
  world.PumpSeconds(0.5f);
  // Confirms that the loss was noticed before the network is restored; a loss that went unseen
  // would give the watch no return to react to.
  EXPECT_FALSE(gc->isNetWork);
  world.engine().application().SetReachable(true);
  // adnovaLoading has been true since the first start and cannot mark this exchange, so the wait
  // is for its update event. Consent is already stored, so no dialog opens.
  ASSERT_TRUE(world.Pump(
      [&] { return CountOf(world.KonsaEvents(), "konsa_update_success_Obtained") == 1; }));
  world.PumpSeconds(1);
  EXPECT_TRUE(gc->isNetWork);
  EXPECT_TRUE(gc->adnovaLoading);
  EXPECT_FALSE(consent->isChecking);
  const std::vector<std::string> events = world.KonsaEvents();
  // Three exchanges add up to these totals: the offline one gives the error, the answered dialog
  // gives the loadshow success and one Obtained status, and the last return gives the second
  // Obtained status without a dialog.
  EXPECT_EQ(CountOf(events, "konsa_update_error_Unknown"), 1);
  EXPECT_EQ(CountOf(events, "konsa_loadshow_success"), 1);
  EXPECT_EQ(CountOf(events, "konsa_status_Obtained"), 2);
}

}  // namespace
