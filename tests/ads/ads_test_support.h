#pragma once
// A headless world for the advertising tests: an engine on its virtual clock, both stand-in ad
// networks with a chosen profile, the analytics service writing to a scratch folder, a game
// controller whose save record a test sets (not started: no save is read or written), and the
// ad controller. The networks answer in real time from their own threads, so tests pump frames
// until what they wait for has happened, with a real-time cap, never a fixed number of frames.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../analytics/analytics_test_support.h"
#include "ads/ads_controller.h"
#include "game/game_controller.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/sdk/ad_network_direct.h"
#include "platform/sdk/ad_network_mediation.h"

namespace adstest {

// Every format fills at once; full-screen ads count down for a second.
inline AdNetworkProfile FastNetwork() {
  AdNetworkProfile p;
  p.startLatencySeconds = 0;
  p.defaults.latencySeconds = 0.002;
  p.defaults.showSeconds = 1;
  return p;
}

inline AdsProfile FastProfile() {
  return {FastNetwork(), FastNetwork()};
}

class AdsWorld {
 public:
  // `configure` sets the controller's settings before it wakes.
  explicit AdsWorld(AdsProfile profile = FastProfile(), bool withGame = true,
                    const std::function<void(AdsController&)>& configure = {}) {
    services.MakeReady();
    AdnovaConfig direct;
    direct.engine = &engine;
    direct.appKey = "test-app";
    direct.profile = profile.adnova;
    adnova = std::make_unique<AdnovaNetwork>(direct);
    MedixConfig mediation;
    mediation.engine = &engine;
    mediation.profile = profile.medixnet;
    medix = std::make_unique<MedixNetwork>(mediation);
    if (withGame) {
      // Kept inactive so that it never starts; the tests only need its save record.
      GameObject* gameObject = engine.CreateObject("GameController");
      gameObject->SetActive(false);
      game = gameObject->AddComponent<GameController>();
      GameController::Instance = game;
    }
    Engine::ConstructionScope scope(engine);
    GameObject* obj = engine.CreateObject("AdsController");
    ads = obj->AddComponent<AdsController>();
    ads->adnovaNetwork = adnova.get();
    ads->medixNetwork = medix.get();
    ads->medixAppKey = "medix-app";
    ads->reward_android = {"reward-1"};
    ads->inter_android = {"inter-1"};
    ads->inter_splash_android = {"splash-1"};
    ads->openad_android = {"open-1"};
    ads->small_banner_android = {"banner-1"};
    ads->mrec_default_android = {"mrec-default-1"};
    ads->mrec_open_android = {"mrec-open-1"};
    ads->mrec_end_level_android = {"mrec-end-1"};
    ads->native_open_android = {"native-open-1"};
    ads->native_age_android = {"native-age-1"};
    ads->native_inter_android = {"native-inter-1"};
    if (configure) configure(*ads);
  }
  ~AdsWorld() {
    // The networks stop before the engine, as in a run.
    if (ads) {
      ads->adnovaNetwork = nullptr;
      ads->medixNetwork = nullptr;
    }
    medix.reset();
    adnova.reset();
    if (GameController::Instance == game) GameController::Instance = nullptr;
  }

  PlayerModel& player() { return game->_player; }
  RemoteConfig& rules() { return game->_player.remoteConfig; }

  // Frames of 1/60 s until pred holds; false after `capSeconds` of real time.
  bool Pump(const std::function<bool()>& pred, double capSeconds = 10) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(capSeconds));
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine.RunFrames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  // Pumps until the networks have nothing left to say: no work queued for the main thread for
  // a while. Used to show that something did NOT happen.
  void Settle(double realSeconds = 0.05) {
    auto end = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(realSeconds));
    while (std::chrono::steady_clock::now() < end) {
      engine.RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Simulated seconds (the virtual clock moves with them), pumping as it goes.
  void RunSeconds(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) engine.RunFrames(1);
  }

  std::vector<std::string> EventNames() { return analyticstest::Names(services.Events()); }
  // Events whose "TypeAds" parameter is `type`, as "name" strings, in order.
  std::vector<analyticstest::SentEvent> Events() { return services.Events(); }

  analyticstest::ServiceWorld services;
  Engine engine;
  std::unique_ptr<AdnovaNetwork> adnova;
  std::unique_ptr<MedixNetwork> medix;
  GameController* game = nullptr;
  AdsController* ads = nullptr;
};

// The value of a parameter of an event, empty when absent.
inline std::string Param(const analyticstest::SentEvent& e, const std::string& name) {
  for (const auto& [k, v] : e.params)
    if (k == name) return v;
  return {};
}

// "name/TypeAds" for each advertising event, in order; others are left out.
inline std::vector<std::string> AdEvents(const std::vector<analyticstest::SentEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) {
    std::string type = Param(e, "TypeAds");
    if (!type.empty()) out.push_back(e.name + "/" + type);
  }
  return out;
}

// Counts outcomes of OnRewardComplete.
struct RewardOutcomes {
  explicit RewardOutcomes(AdsController& ads) {
    ads.OnRewardComplete.Subscribe([this](bool done) { values.push_back(done); });
    ads.OnRewardNotReady.Subscribe([this] { ++notReady; });
  }
  std::vector<bool> values;
  int notReady = 0;
};

}  // namespace adstest
