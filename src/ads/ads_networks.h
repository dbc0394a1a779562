#pragma once
// Owning the two stand-in ad networks for a run: reads the "ads" section of the settings (and
// --ads-profile FILE over its profile), creates the networks for the engine and publishes them
// with the settings to the controller the main scene builds, until it is destroyed. Declare it
// after the engine, so the networks stop before the engine goes.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "ads/ads_settings.h"

class AdnovaNetwork;
class Engine;
class MedixNetwork;

class OwnedAdNetworks {
 public:
  // A broken section or profile file is logged and replaced by its defaults.
  // Without a window nobody can press a close button: `headless` makes every full-screen ad
  // close itself when its countdown ends.
  OwnedAdNetworks(Engine& engine, const nlohmann::json& appSettings,
                  const std::optional<std::string>& profileFile, bool headless = false);
  ~OwnedAdNetworks();  // clears the controller's defaults (when they are ours), stops the networks
  OwnedAdNetworks(const OwnedAdNetworks&) = delete;
  OwnedAdNetworks& operator=(const OwnedAdNetworks&) = delete;

  const AdsSettings& settings() const { return settings_; }
  AdnovaNetwork& adnova() { return *adnova_; }
  MedixNetwork& medix() { return *medix_; }
  const std::string& error() const { return error_; }  // first problem met, empty when none

 private:
  AdsSettings settings_;
  std::string error_;
  std::unique_ptr<AdnovaNetwork> adnova_;
  std::unique_ptr<MedixNetwork> medix_;
};

// An --ads-profile file: the profile object, or an error naming the file.
AdsProfileResult LoadAdsProfileFile(const std::filesystem::path& file);
