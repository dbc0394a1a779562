#pragma once
// What every run of the real game stands on, whoever drives it (the player's run, the drive
// command): the save record's store in the data folder bound for the game, the game's calendar
// on the engine's clock, and the outside services and the consent service, which stop before the
// engine goes. Build it after the engine and before the scenes load; it undoes all of it when it
// goes.

#include <filesystem>
#include <string>

#include "analytics/services.h"
#include "platform/prefs/sqlite_preference_store.h"
#include "platform/sdk/consent_service.h"

class Engine;

struct GameSessionOptions {
  std::filesystem::path dataDir;  // resolved
  bool analyticsAvailable = true;
  std::string remoteConfigUrl;  // empty: fetches fail, the defaults stay
  std::string consentRegion;    // empty: the consent service's own default
};

class GameSession {
 public:
  GameSession(Engine& engine, const std::string& appId, const GameSessionOptions& options);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  SqlitePreferenceStore& store() { return store_; }

 private:
  // Declared in the order they start; they stop the other way round.
  SqlitePreferenceStore store_;
  struct Binding {
    Binding(Engine& engine, PreferenceStore& store, const std::string& appId,
            const std::filesystem::path& dataDir);
    ~Binding();  // the store and the calendar let go
  } binding_;
  OwnedServices services_;
  ConsentService consent_;
};
