#pragma once
// assets/settings.json: the application's own settings (identifier, store pages, network,
// services). Validated at load: a bad file gives one message naming the file, the JSON path and
// the problem.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

struct AppSettings {
  std::string applicationIdentifier = "com.stuntline.game";  // the save record's key
  std::string storeUrlAndroid;   // the maker's page of other games (https)
  std::string gameStoreUrl;      // the game's own page, opened by the rating prompt (https)
  bool networkReachable = true;  // the simulated internet; --offline turns it off
  bool analyticsAvailable = true;  // the analytics service; --no-analytics turns it off
  nlohmann::json raw;            // the whole file, for the sections other modules read
};

struct SettingsResult {
  std::optional<AppSettings> settings;
  std::string error;  // "<file>: <json path>: <problem>" when settings is empty
};

SettingsResult LoadAppSettings(const std::filesystem::path& file);

// Where the game's assets live: $STUNTLINE_ASSETS, else assets/ beside the executable or one
// folder up, else the source tree's assets/ (a developer build).
std::filesystem::path FindAssetsDir();
