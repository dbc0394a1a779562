#pragma once
// The "ads" section of assets/settings.json: which network serves what, the networks' app keys,
// every format's ad-unit identifiers in the order they are tried, the banner places and the
// switches, and the networks' test-mode profile. App keys and identifiers live only here.
//
//   "ads": {"mediation": "MEDIX", "log_debug": false,
//           "adnova": {"app_key": "...", "reward": ["..."], "inter": [...], "inter_splash": [...],
//                      "open": [...], "small_banner": [...], "mrec_default": [...],
//                      "mrec_open": [...], "mrec_end_level": [...], "native_open": [...],
//                      "native_age": [...], "native_default": [...], "native_level": [...],
//                      "native_daily": [...], "native_inter": [...]},
//           "medixnet": {"app_key": "..."},
//           "small_banner_pos": "Bottom", "banner_pos": "Bottom", "adaptive_banner": false,
//           "mrec_default_pos": "BottomLeft", "mrec_default_offset": [0, 0], ...,
//           "use_mrec_open": true, "use_app_open": true, "preload_ad_open": false,
//           "use_native_inter": false, "profile": {...}}

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ads/ads_types.h"
#include "platform/sdk/ad_network.h"

struct AdsSettings {
  AD_MEDIATION mediation = AD_MEDIATION::NONE;
  bool logDebug = false;
  std::string adnovaAppKey;  // the direct network's app key
  std::string medixAppKey;   // the mediation network's; empty: it does not start
  std::vector<std::string> reward, inter, interSplash, open, smallBanner;
  std::vector<std::string> mrecDefault, mrecOpen, mrecEndLevel;
  std::vector<std::string> nativeOpen, nativeAge, nativeDefault, nativeLevel, nativeDaily,
      nativeInter;
  AdScreenPosition smallBannerPos = AdScreenPosition::Bottom;
  AdScreenPosition bannerPos = AdScreenPosition::Bottom;
  bool adaptiveBanner = false;
  RectanglePosition mrecDefaultPos = RectanglePosition::BottomLeft;
  RectanglePosition mrecOpenPos = RectanglePosition::BottomRight;
  RectanglePosition mrecEndLevelPos = RectanglePosition::BottomLeft;
  AdOffset mrecDefaultOffset, mrecOpenOffset, mrecEndLevelOffset;
  bool useMrecOpen = true;
  bool useAppOpen = true;
  bool preloadAdOpen = false;
  bool useNativeInter = false;
  AdsProfile profile;  // the networks' test mode; --ads-profile replaces it
};

struct AdsSettingsResult {
  AdsSettings settings;  // defaults where the section is absent or broken
  std::string error;     // "ads.<path>: <problem>"; empty when fine
};

AdsSettingsResult ReadAdsSettings(const nlohmann::json& appSettings);  // the whole settings file
