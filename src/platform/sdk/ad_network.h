#pragma once
// What the two stand-in ad networks share: their error, value and reward records, the places a
// banner can sit, and the test-mode profile that decides how each network and format behaves
// (fill rate, load latency, show length, reward, injected failures, paid value). The profile
// comes from the "ads" section of assets/settings.json or from --ads-profile FILE; without one
// every format fills after a short delay.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// ---- records ------------------------------------------------------------------------------------

struct AdError {
  int code = 0;
  std::string message;
};

// Error codes of the stand-ins (the real SDKs have their own; only the numbers travel).
enum AdErrorCode : int {
  kAdErrorNoFill = 3,         // nothing to show for this ad unit now
  kAdErrorNotStarted = 8,     // a load or show before the network's start
  kAdErrorEmptyUnit = 9,      // an empty ad-unit identifier
  kAdErrorNotReady = 11,      // show of an ad that is not loaded (or was shown already)
  kAdErrorShowInjected = 21,  // the profile's show failure, when it names no code
};

struct AdValue {
  int64_t valueMicros = 0;   // the network's micro unit: 1'000'000 per currency unit
  std::string currencyCode;  // ISO 4217
};

struct AdReward {
  std::string type = "coins";
  double amount = 1;
};

// Fixed places of a banner on screen.
enum class AdScreenPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const char* AdScreenPositionName(AdScreenPosition position);  // "Top", "BottomLeft", ...
std::optional<AdScreenPosition> ParseAdScreenPosition(const std::string& name);

enum class AdFormatKind { Rewarded, Interstitial, AppOpen, Banner, Mrec, Native };
const char* AdFormatKindName(AdFormatKind kind);  // the profile's keys: "rewarded", ...

// ---- the test-mode profile ---------------------------------------------------------------------

struct AdFormatProfile {
  double fillRate = 1;              // chance that a load fills, 0..1
  double latencySeconds = 0.05;     // real seconds from a load request to its answer
  float showSeconds = 5;            // countdown of a full-screen ad (unscaled seconds)
  bool grantReward = true;          // a rewarded ad grants when its countdown ends
  int loadErrorCode = 0;            // not 0: every load fails with this code
  int showErrorCode = 0;            // not 0: every show fails with this code
  bool closeAfterShowFail = false;  // a failed show also reports a close, as some SDKs do
  bool autoClose = false;           // the ad closes by itself when its countdown ends
  int64_t paidMicros = 2500;        // value of each paid event; 0: no paid events
  std::string currency = "USD";
  std::vector<std::string> failUnits;  // ad-unit identifiers that never fill
};

struct AdNetworkProfile {
  double startLatencySeconds = 0.05;  // real seconds until the start is reported
  bool neverStarts = false;           // the start is never reported
  uint32_t seed = 1;                  // of the fill draws
  AdFormatProfile defaults;           // every format, unless it has its own entry
  std::map<AdFormatKind, AdFormatProfile> formats;
  const AdFormatProfile& For(AdFormatKind kind) const;
};

struct AdsProfile {
  AdNetworkProfile adnova;    // the direct network
  AdNetworkProfile medixnet;  // the mediation network
};

struct AdsProfileResult {
  AdsProfile profile;
  std::string error;  // "<json path>: <problem>"; the profile is then the default one
};

// {"adnova": {"start_latency": s, "never_starts": b, "seed": n, "default": {...},
//   "rewarded": {...}, "interstitial": {...}, "app_open": {...}, "banner": {...}, "mrec": {...},
//   "native": {...}}, "medixnet": {...}}; a format entry overrides "default" field by field:
// fill_rate, latency, show_seconds, grant_reward, load_error, show_error,
// close_after_show_fail, auto_close, paid_micros, currency, fail_units.
AdsProfileResult ReadAdsProfile(const nlohmann::json& profile);
