// A whole level headless with the direct ad network serving rewarded advertisements: a crash,
// the revive bought by watching one, the finish, and the completion reward doubled by another.
// The coins paid and the advertising events in the analytics file are checked.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "../analytics/analytics_test_support.h"
#include "ads/ads_controller.h"
#include "ads/ads_networks.h"
#include "ads/consent_controller.h"
#include "ads_scenario_support.h"
#include "bot/autopilot.h"
#include "game/data_manager.h"
#include "game/game_controller.h"
#include "level/level_controller.h"
#include "level/track_format.h"
#include "platform/app/settings.h"
#include "platform/core/game_object.h"
#include "platform/sdk/ad_network_direct.h"
#include "platform/sdk/consent_service.h"
#include "platform/vehicle/vehicle.h"
#include "scenes/scene_registry.h"
#include "scenes/shell_test_support.h"
#include "ui/level/result_popups.h"
#include "ui/level/revive_popups.h"
#include "ui/ui_manager.h"

namespace {

bool Pump(Engine& engine, const std::function<bool()>& pred, double capSeconds = 60) {
  return adsscenario::Pump(engine, pred, capSeconds, 100);
}

bool Shown(const Ref<PopupBase>& popup) {
  return popup && popup->gameObject().activeInHierarchy();
}

// Waits for the rewarded advertisement to come up, its countdown to pay, and closes it.
void WatchToTheEnd(Engine& engine, AdnovaNetwork& net, int& rewards) {
  int before = rewards;
  ASSERT_TRUE(Pump(
      engine, [&] { return net.showing() != nullptr; }, 10));
  ASSERT_TRUE(Pump(
      engine, [&] { return rewards > before; }, 10));
  ASSERT_TRUE(net.PressClose());
  ASSERT_TRUE(Pump(
      engine, [] { return !AdsController::Instance->isShowingAds; }, 10));
}

void Drive(Engine& engine, LevelController* level, AutopilotSettings settings) {
  TrackLoad load = LoadTrack(FindAssetsDir() / level->levelModel->trackFile);
  ASSERT_TRUE(load.track);
  Transform* track = level->transform().Find("Level/Track");
  ASSERT_NE(track, nullptr);
  Autopilot& pilot = Autopilots(engine);
  pilot.settings = settings;
  pilot.Drive(load.track->drivingLine, track);
}

}  // namespace

TEST(AdsLevelRoad, ARevivePaidByAnAdAndADoubledCompletionRewardPayTheRightCoins) {
  analyticstest::ServiceWorld services;
  services.MakeReady();
  ShellWorld world;
  Engine& engine = world.engine;
  PlayerModel seed;  // past the first-run questions; rewarded ads from the direct network
  seed.chooseLang = seed.chooseAge = true;
  seed.firstStart = false;
  seed.currentGold = 1000;
  seed.remoteConfig.UseAdnovaReward = true;
  seed.remoteConfig.TimeFirstInter = 1e6;  // no interstitial in this run
  seed.remoteConfig.DurationBetweenAds = 1e6;
  Utility::SaveGameData(seed);
  adsscenario::LocalConsent consent;
  OwnedAdNetworks networks(engine, nlohmann::json::parse(R"({"ads": {
      "mediation": "ADNOVA",
      "adnova": {"app_key": "test-adnova", "reward": ["reward-a", "reward-b"]},
      "profile": {"adnova": {"start_latency": 0,
                             "default": {"latency": 0.002, "show_seconds": 1}}}}})"),
                           std::nullopt);
  ASSERT_EQ(networks.error(), "");

  RegisterStuntlineScenes(engine);
  engine.scenes().LoadSceneAsync("0_SplashScene");
  ASSERT_TRUE(
      Pump(engine, [] { return AdsController::Instance && AdsController::Instance->gameLoaded; }));
  AdsController& ads = *AdsController::Instance;
  ASSERT_TRUE(Pump(engine, [&] { return ads.IsRewardReady(); }));
  int rewards = 0;
  ads.OnRewardComplete.Subscribe([&](bool done) { rewards += done; });
  PlayerModel& player = GameController::Instance->_player;

  // Level 2, leaving the road into the revive offer.
  player.currentLevel = 2;
  player.currentMode = 1;
  GameController::Instance->StartLevel();
  ASSERT_TRUE(Pump(engine, [] {
    return LevelController::Instance &&
           Vehicles(LevelController::Instance->engine()).playerVehicle();
  }));
  LevelController* level = LevelController::Instance;
  AutopilotSettings offRoad;
  offRoad.leaveRoadAt = 60;
  Drive(engine, level, offRoad);
  UIManager& ui = *UIManager::Instance;
  ASSERT_TRUE(engine.RunUntil([&] { return Shown(ui.ReviveAds); }, 45));
  auto* revive = dynamic_cast<pupReviveAds*>(ui.ReviveAds.get());
  ASSERT_NE(revive, nullptr);
  revive->WatchAds();  // the offer's watch button
  WatchToTheEnd(engine, networks.adnova(), rewards);
  EXPECT_FALSE(level->runEnded());
  EXPECT_FALSE(Shown(ui.ReviveAds));
  // The HUD's magnet listens to the same broadcast and leaves a revive's reward alone.
  EXPECT_FALSE(level->levelModel->magnet);

  // Back on the road from the checkpoint, to the finish.
  Drive(engine, level, AutopilotSettings{});
  ASSERT_TRUE(
      engine.RunUntil([&] { return level->finished(); }, level->levelModel->levelTime + 10));
  ASSERT_TRUE(engine.RunUntil([&] { return Shown(ui.Complete); }, 10));
  const int paidAtOpening = player.currentGold - 1000;
  EXPECT_GT(paidAtOpening, 0);
  auto* complete = dynamic_cast<pupComplete*>(ui.Complete.get());
  ASSERT_NE(complete, nullptr);
  ASSERT_TRUE(Pump(engine, [&] { return ads.IsRewardReady(); }));
  complete->OnClickAds();
  WatchToTheEnd(engine, networks.adnova(), rewards);
  EXPECT_EQ(rewards, 2);
  EXPECT_EQ(player.currentGold, 1000 + 2 * paidAtOpening);
  EXPECT_FALSE(level->levelModel->magnet);
  std::optional<PlayerModel> stored = world.Stored();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->currentGold, player.currentGold);

  // The advertising events of the run, in order, with the requesters' placements.
  std::vector<std::string> shows;
  for (const auto& e : services.Events()) {
    std::string place;
    for (const auto& [k, v] : e.params)
      if (k == "Placement") place = v;
    if (e.name.rfind("Ad_reward_show", 0) == 0) shows.push_back(e.name + ":" + place);
  }
  std::vector<std::string> expected = {
      "Ad_reward_show_Active:Revive_level", "Ad_reward_show_Success:Revive_level",
      "Ad_reward_show_Active:X2 Complete", "Ad_reward_show_Success:X2 Complete"};
  EXPECT_EQ(shows, expected);
}
