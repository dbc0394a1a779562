/*
 * Assembles one run's save store, game clock and outside services in member order and takes them
 * down in reverse, so each part outlives those built after it. The binding hands the store's
 * address to Utility and the engine's time to DateTime. The constructor body publishes the consent
 * service last, and the destructor withdraws that pointer before any member goes.
 */
#include "app/game_session.h"

#include "ads/consent_controller.h"
#include "game/date_time.h"
#include "game/utility.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"

namespace {

ServiceOptions ServicesFor(Engine& engine, const GameSessionOptions& o) {
  ServiceOptions so;
  so.dataDir = o.dataDir;
  so.analyticsAvailable = o.analyticsAvailable;
  so.remoteConfigUrl = o.remoteConfigUrl;
  Application& app = engine.application();
  // Asks the application at each call, so a later SetReachable is seen; the captured reference
  // means the engine must outlive the services.
  so.isOnline = [&app] { return app.reachable(); };
  return so;
}

// The consent service keeps the player's answer in the data folder.
ConsentConfig ConsentFor(Engine& engine, const GameSessionOptions& o) {
  ConsentConfig config;
  config.dataDir = o.dataDir;
  if (!o.consentRegion.empty()) config.region = o.consentRegion;
  Application& app = engine.application();
  config.isOnline = [&app] { return app.reachable(); };
  return config;
}

}  // namespace

GameSession::Binding::Binding(Engine& engine, PreferenceStore& store, const std::string& appId,
                              const std::filesystem::path& dataDir) {
  Utility::Bind(&store, appId, dataDir);
  DateTime::SetClock([&engine] { return DateTime::FromSystemClock(engine.UtcNow()); });
}

GameSession::Binding::~Binding() {
  // The clock's lambda refers to the engine, so it is dropped while the engine still stands.
  DateTime::SetClock({});
  Utility::Unbind();
}

GameSession::GameSession(Engine& engine, const std::string& appId,
                         const GameSessionOptions& options)
    : store_(options.dataDir / SqlitePreferenceStore::kFileName),
      binding_(engine, store_, appId, options.dataDir),
      services_(ServicesFor(engine, options)),
      consent_(ConsentFor(engine, options)) {
  ConsentController::defaultService = &consent_;
}

GameSession::~GameSession() {
  ConsentController::defaultService = nullptr;
}
