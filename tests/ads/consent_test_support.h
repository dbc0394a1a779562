#pragma once
// A headless world for the consent tests: the engine and save record of the shell tests, a real
// consent service and analytics service in a scratch folder, and the consent controller on its
// own object. The services answer on their worker threads, so frames are pumped with a short
// real pause between them.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/consent_controller.h"
#include "analytics/cloud_services.h"
#include "analytics/services.h"
#include "platform/app/application.h"
#include "platform/core/game_object.h"
#include "platform/sdk/analytics_service.h"
#include "platform/sdk/consent_service.h"
#include "platform/sdk/sdk_test_support.h"
#include "scenes/shell_test_support.h"

namespace consenttest {

// Counts how often it is entered and left; takes half a second of game time in between.
inline Routine CountingStep(int* entered, int* left) {
  ++*entered;
  co_await WaitForSeconds(0.5f);
  ++*left;
}

class ConsentWorld {
 public:
  explicit ConsentWorld(std::string region = "NotEEA") { Open(std::move(region)); }
  ~ConsentWorld() {
    Services::current = nullptr;
    ConsentController::defaultService = nullptr;
    CloudServices::ResetStatics();
    // The services go before the engine: their threads post to it until they stop.
    consent.reset();
    analytics.reset();
  }
  ConsentWorld(const ConsentWorld&) = delete;
  ConsentWorld& operator=(const ConsentWorld&) = delete;

  Engine& engine() { return shell.engine; }

  // A new consent service on the same folder, as the next start of the game sees it.
  void RestartConsentService(const std::string& region) {
    if (controller) controller->service = nullptr;
    consent.reset();
    consent = MakeConsent(region);
    ConsentController::defaultService = consent.get();
    if (controller) controller->service = consent.get();
  }

  ConsentController* AddController() {
    GameObject* obj = engine().CreateObject("ConsentController");
    controller = obj->AddComponent<ConsentController>();
    controller->service = consent.get();
    return controller;
  }

  // Frames until pred holds, at most maxSeconds of game time; a real millisecond between frames
  // gives the services' threads their turn.
  // Frames until `pred` holds, at most `maxSeconds` of game time. The stand-ins answer from
  // their own threads in real time, which a loaded machine can stretch: once the game time is
  // used up, frames that move no time keep delivering their answers for a while longer, so a
  // slow worker cannot push the game clock past a time-out it would never reach in play.
  bool Pump(const std::function<bool()>& pred, float maxSeconds = 5) {
    const double end = engine().time().unscaledTimeAsDouble + maxSeconds;
    while (!pred()) {
      if (engine().time().unscaledTimeAsDouble >= end) return pred() || WaitStill(pred);
      engine().Tick(1.0f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool WaitStill(const std::function<bool()>& pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      engine().Tick(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  void PumpSeconds(float seconds) {  // game time passes whatever happens
    const double end = engine().time().unscaledTimeAsDouble + seconds;
    while (engine().time().unscaledTimeAsDouble < end) {
      engine().Tick(1.0f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The consent dialog, once the service has opened it.
  std::shared_ptr<ConsentForm> WaitForForm() {
    Pump([this] { return consent->pendingForm() != nullptr; });
    return consent->pendingForm();
  }

  // The names of the consent milestones written so far, in order.
  std::vector<std::string> KonsaEvents() {
    analytics->Flush();
    std::vector<std::string> names;
    for (const std::string& line : sdktest::ReadLines(analytics->filePath())) {
      nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_discarded() || !j.contains("name")) continue;
      std::string name = j["name"].get<std::string>();
      if (name.rfind("konsa_", 0) == 0) names.push_back(name);
    }
    return names;
  }

  sdktest::ScratchDir dir;
  ShellWorld shell;
  std::unique_ptr<AnalyticsService> analytics;
  std::unique_ptr<ConsentService> consent;
  Services services;
  ConsentController* controller = nullptr;

 private:
  std::unique_ptr<ConsentService> MakeConsent(const std::string& region) {
    ConsentConfig config;
    config.dataDir = dir.path();
    config.region = region;
    Application* app = &engine().application();
    config.isOnline = [app] { return app->reachable(); };
    return std::make_unique<ConsentService>(config);
  }

  void Open(std::string region) {
    AnalyticsConfig ac;
    ac.dataDir = dir.path();
    analytics = std::make_unique<AnalyticsService>(ac);
    analytics->CheckAndFixDependencies([](DependencyStatus) {});
    sdktest::WaitUntil([this] { return analytics->ready(); });
    services.analytics = analytics.get();
    Services::current = &services;
    CloudServices::AnalyticStatus = CloudServicesStatus::Initialized;
    consent = MakeConsent(region);
    ConsentController::defaultService = consent.get();
  }
};

}  // namespace consenttest
