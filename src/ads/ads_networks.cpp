/*
 * Builds the two ad networks from the application settings and lends them to AdsController through
 * its static default pointers. Settings are read first, an optional profile file then replaces
 * their profile, and headless mode adjusts the result before either network receives its copy.
 * Problems are logged and remembered, but construction carries on. Destruction runs the other way:
 * the pointers are withdrawn before the networks are destroyed.
 */
#include "ads/ads_networks.h"

#include <fstream>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "ads/ads_controller.h"
#include "platform/sdk/ad_network_direct.h"
#include "platform/sdk/ad_network_mediation.h"

AdsProfileResult LoadAdsProfileFile(const std::filesystem::path& file) {
  AdsProfileResult result;
  std::ifstream in(file);
  if (!in) {
    result.error = file.string() + ": cannot be read";
    return result;
  }
  // With exceptions turned off, malformed text yields a discarded value, which is tested next.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded()) {
    result.error = file.string() + ": not valid JSON";
    return result;
  }
  result = ReadAdsProfile(j);
  if (!result.error.empty()) result.error = file.string() + ": " + result.error;
  return result;
}

OwnedAdNetworks::OwnedAdNetworks(Engine& engine, const nlohmann::json& appSettings,
                                 const std::optional<std::string>& profileFile, bool headless) {
  AdsSettingsResult read = ReadAdsSettings(appSettings);
  if (!read.error.empty()) {
    error_ = "settings.json: " + read.error;
    spdlog::error("{}", error_);
  }
  settings_ = std::move(read.settings);
  if (profileFile) {
    AdsProfileResult profile = LoadAdsProfileFile(*profileFile);
    if (!profile.error.empty()) {
      // Only the first problem is kept, so a settings error is not overwritten by a profile error;
      // both are logged.
      if (error_.empty()) error_ = profile.error;
      spdlog::error("{}", profile.error);
    } else {
      settings_.profile = profile.profile;
    }
  }
  if (headless) {
    // Comes after the profile file is applied, so the file cannot undo it. Formats carry their own
    // autoClose, so setting the defaults alone would not reach them.
    for (AdNetworkProfile* net : {&settings_.profile.adnova, &settings_.profile.medixnet}) {
      net->defaults.autoClose = true;
      for (auto& [kind, format] : net->formats) format.autoClose = true;
    }
  }
  AdnovaConfig direct;
  direct.engine = &engine;
  direct.appKey = settings_.adnovaAppKey;
  direct.profile = settings_.profile.adnova;
  adnova_ = std::make_unique<AdnovaNetwork>(std::move(direct));
  MedixConfig mediation;
  mediation.engine = &engine;
  mediation.profile = settings_.profile.medixnet;
  medix_ = std::make_unique<MedixNetwork>(std::move(mediation));
  AdsController::defaultAdnova = adnova_.get();
  AdsController::defaultMedix = medix_.get();
  AdsController::defaultSettings = &settings_;
}

OwnedAdNetworks::~OwnedAdNetworks() {
  // Compared first, so that pointers published since by another owner stay in place.
  if (AdsController::defaultAdnova == adnova_.get()) AdsController::defaultAdnova = nullptr;
  if (AdsController::defaultMedix == medix_.get()) AdsController::defaultMedix = nullptr;
  if (AdsController::defaultSettings == &settings_) AdsController::defaultSettings = nullptr;
  // A controller still alive keeps pointers to the networks: it stops using them here.
  if (AdsController* ads = AdsController::Instance) {
    if (ads->adnovaNetwork == adnova_.get()) ads->adnovaNetwork = nullptr;
    if (ads->medixNetwork == medix_.get()) ads->medixNetwork = nullptr;
  }
  medix_.reset();
  adnova_.reset();
}
