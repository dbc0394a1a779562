// The real start-up road headless with both stand-in ad networks: consent, the direct network's
// start, the loading bar that hurries once the start-up advertisements are ready, the opening
// interstitial when the bar is full, then the first-run question; and an app-open advertisement
// on a later return to the app.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "ads/ads_controller.h"
#include "ads/ads_networks.h"
#include "ads/consent_controller.h"
#include "ads_scenario_support.h"
#include "game/game_controller.h"
#include "platform/app/application.h"
#include "platform/sdk/ad_network_direct.h"
#include "platform/sdk/consent_service.h"
#include "scenes/pup_loading.h"
#include "scenes/scene_registry.h"
#include "scenes/shell_test_support.h"
#include "support/scratch_files.h"
#include "ui/ui_manager.h"

namespace {

bool Pump(Engine& engine, const std::function<bool()>& pred, double capSeconds = 20) {
  return adsscenario::Pump(engine, pred, capSeconds, 300);
}

nlohmann::json AdsSection() {
  return nlohmann::json::parse(R"({"ads": {
    "mediation": "MEDIX",
    "adnova": {"app_key": "test-adnova", "inter_splash": ["splash"], "mrec_open": ["mrec-open"],
               "open": ["open"], "inter": ["inter"], "reward": ["reward"]},
    "medixnet": {"app_key": "test-medix"},
    "profile": {"adnova": {"start_latency": 0, "default": {"latency": 0.002, "show_seconds": 1}},
                "medixnet": {"start_latency": 0, "default": {"latency": 0.002}}}}})");
}

bool Shown(const Ref<PopupBase>& popup) {
  return popup && popup->gameObject().activeInHierarchy();
}

}  // namespace

TEST(AdsStartupRoad, OpeningInterstitialComesWhenTheHurriedBarIsFullThenTheFirstQuestion) {
  ShellWorld world;
  Engine& engine = world.engine;
  PlayerModel seed;  // a first run, with the direct network's interstitials switched on
  seed.remoteConfig.UseAdnovaInter = true;
  Utility::SaveGameData(seed);
  adsscenario::LocalConsent consent;
  OwnedAdNetworks networks(engine, AdsSection(), std::nullopt);
  ASSERT_EQ(networks.error(), "");

  RegisterStuntlineScenes(engine);
  engine.scenes().LoadSceneAsync("0_SplashScene");
  ASSERT_TRUE(Pump(engine, [] { return AdsController::Instance && UIManager::Instance; }));
  AdsController& ads = *AdsController::Instance;
  pupLoading* loading = dynamic_cast<pupLoading*>(UIManager::Instance->Loading.get());
  ASSERT_NE(loading, nullptr);

  // Both start-up advertisements ready: the first-run rectangle and the opening interstitial.
  ASSERT_TRUE(Pump(engine, [&] { return ads.adCount >= 2; }));
  EXPECT_TRUE(ads.IsInterSplashReady());
  double readyAt = engine.time().unscaledTimeAsDouble;
  ASSERT_TRUE(Pump(engine, [&] { return networks.adnova().showing() != nullptr; }));
  // The bar finished well before its 30 s of normal progress.
  EXPECT_FALSE(loading->timerLoad);
  EXPECT_LT(engine.time().unscaledTimeAsDouble - readyAt, 5);
  EXPECT_FALSE(Shown(UIManager::Instance->Language));  // the question waits for the ad
  ASSERT_TRUE(Pump(engine, [&] { return engine.time().timeScale == 0; }));  // opened: paused

  ASSERT_TRUE(networks.adnova().PressClose());
  ASSERT_TRUE(Pump(engine, [] { return Shown(UIManager::Instance->Language); }));
  EXPECT_EQ(engine.time().timeScale, 1);
  EXPECT_FALSE(ads.isShowingAds);
}

TEST(AdsStartupRoad, ReturnToTheAppShowsAnAppOpenAdBehindTheLoadingCover) {
  ShellWorld world;
  Engine& engine = world.engine;
  PlayerModel seed;  // later run: straight to the garage
  seed.chooseLang = seed.chooseAge = true;
  seed.firstStart = false;
  Utility::SaveGameData(seed);
  adsscenario::LocalConsent consent;
  OwnedAdNetworks networks(engine, AdsSection(), std::nullopt);

  RegisterStuntlineScenes(engine);
  engine.scenes().LoadSceneAsync("0_SplashScene");
  ASSERT_TRUE(
      Pump(engine, [] { return AdsController::Instance && AdsController::Instance->gameLoaded; }));
  AdsController& ads = *AdsController::Instance;
  engine.RunSeconds(1);

  engine.application().onPause(true);
  engine.application().onPause(false);
  EXPECT_TRUE(ads.loadOpenAd);
  EXPECT_TRUE(Shown(UIManager::Instance->Loading));  // the cover while it loads
  ASSERT_TRUE(Pump(engine, [&] { return networks.adnova().showing() != nullptr; }));
  EXPECT_FALSE(ads.loadOpenAd);
  ASSERT_TRUE(networks.adnova().PressClose());
  ASSERT_TRUE(
      Pump(engine, [&] { return !ads.isShowingAppOpen && !Shown(UIManager::Instance->Loading); }));
}
