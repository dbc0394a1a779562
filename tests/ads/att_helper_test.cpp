/*
 * Checks that the ad-revenue module is started at most once per process, however many scenes carry
 * a helper. The once-only rule rests on a static flag that the helpers share, so the fixture
 * clears it around each test.
 */
#include "ads/att_helper.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/sdk/attribution_service.h"

namespace {

struct AttWorld {
  // The flag outlives the engine, so it is cleared on entry and on exit to keep tests independent
  // of their order.
  AttWorld() { ATTHelper::isAttriboAdRevenueStarted = false; }
  ~AttWorld() { ATTHelper::isAttriboAdRevenueStarted = false; }

  ATTHelper* AddHelper(bool checkAtAwake, AttributionService* service) {
    Engine::ConstructionScope scope(engine);  // as a scene builds it: fields set before Awake
    ATTHelper* helper = engine.CreateObject("ATTHelper")->AddComponent<ATTHelper>();
    helper->checkAtAwake = checkAtAwake;
    helper->attribution = service;
    return helper;
  }

  AttributionService attribution{AttributionConfig{}};
  Engine engine;
};

TEST(ATTHelper, TwoScenesStartTheAdRevenueModuleOnce) {
  AttWorld world;
  LogCapture log;
  world.AddHelper(true, &world.attribution);
  EXPECT_TRUE(world.attribution.adRevenueStarted());
  EXPECT_TRUE(ATTHelper::isAttriboAdRevenueStarted);
  // Lets the first helper's check finish its pause before the next copy arrives.
  world.engine.RunSeconds(0.2f);
  world.AddHelper(true, &world.attribution);  // the next scene's copy
  world.engine.RunSeconds(0.2f);
  EXPECT_EQ(log.Count("[ATTHelper] AttriboAdRevenue Start"), 1u);
  EXPECT_EQ(world.engine.liveRoutineCount(), 0u);  // each check ends after its pause
}

TEST(ATTHelper, StartsNothingWhenNotAskedOrWithoutAService) {
  AttWorld world;
  world.AddHelper(false, &world.attribution);
  world.engine.RunFrames(2);
  EXPECT_FALSE(world.attribution.adRevenueStarted());

  world.AddHelper(true, nullptr);
  // Had the helper without a service set the flag, the third helper would skip its start and the
  // last check would fail.
  EXPECT_FALSE(ATTHelper::isAttriboAdRevenueStarted);  // a later scene with the service may
  world.AddHelper(true, &world.attribution);
  EXPECT_TRUE(world.attribution.adRevenueStarted());
}

}  // namespace
