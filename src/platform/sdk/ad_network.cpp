/*
 * Turns the ad profile's JSON into AdsProfile values and maps the ad enums to their text names.
 * ReadAdsProfile hands a network's object to ReadNetwork, which hands the format objects to
 * ReadFormat. Errors travel back as strings, with each level putting its own key in front, and an
 * empty string means success. Reading stops at the first problem, and the caller then gets a
 * default profile together with the error.
 */
#include "platform/sdk/ad_network.h"

#include <nlohmann/json.hpp>

namespace {

constexpr AdScreenPosition kPositions[] = {
    AdScreenPosition::Top,      AdScreenPosition::Bottom,     AdScreenPosition::TopLeft,
    AdScreenPosition::TopRight, AdScreenPosition::BottomLeft, AdScreenPosition::BottomRight,
    AdScreenPosition::Center};

constexpr AdFormatKind kKinds[] = {AdFormatKind::Rewarded, AdFormatKind::Interstitial,
                                   AdFormatKind::AppOpen,  AdFormatKind::Banner,
                                   AdFormatKind::Mrec,     AdFormatKind::Native};

// Reads the fields present in `j` over `out`; the first problem is returned as "<key>: <why>".
std::string ReadFormat(const nlohmann::json& j, AdFormatProfile& out) {
  // Messages start with ':' or '.' because the callers prepend the path: a fill_rate of 2 under
  // rewarded gives ".fill_rate: out of range", then ".rewarded.fill_rate: out of range", and
  // finally "adnova.rewarded.fill_rate: out of range".
  if (!j.is_object()) return ": must be an object";
  auto number = [&](const char* key, double& v, double lo, double hi) -> std::string {
    if (!j.contains(key)) return {};
    if (!j[key].is_number()) return std::string(".") + key + ": must be a number";
    double d = j[key].get<double>();
    // Both limits are allowed. The negated form also refuses NaN, which a test for d < lo || d >
    // hi would let through.
    if (!(d >= lo && d <= hi)) return std::string(".") + key + ": out of range";
    v = d;
    return {};
  };
  auto flag = [&](const char* key, bool& v) -> std::string {
    if (!j.contains(key)) return {};
    if (!j[key].is_boolean()) return std::string(".") + key + ": must be true or false";
    v = j[key].get<bool>();
    return {};
  };
  auto integer = [&](const char* key, auto& v) -> std::string {
    if (!j.contains(key)) return {};
    // The JSON number type counts: 3 is accepted, 3.0 is refused.
    if (!j[key].is_number_integer()) return std::string(".") + key + ": must be a whole number";
    v = j[key].get<std::decay_t<decltype(v)>>();
    return {};
  };
  // showSeconds is a float while number writes a double, so the value goes through a local that
  // starts at the inherited setting.
  double show = out.showSeconds;
  std::string e;
  if (!(e = number("fill_rate", out.fillRate, 0, 1)).empty()) return e;
  if (!(e = number("latency", out.latencySeconds, 0, 600)).empty()) return e;
  if (!(e = number("show_seconds", show, 0, 600)).empty()) return e;
  out.showSeconds = static_cast<float>(show);
  if (!(e = flag("grant_reward", out.grantReward)).empty()) return e;
  if (!(e = integer("load_error", out.loadErrorCode)).empty()) return e;
  if (!(e = integer("show_error", out.showErrorCode)).empty()) return e;
  if (!(e = flag("close_after_show_fail", out.closeAfterShowFail)).empty()) return e;
  if (!(e = flag("auto_close", out.autoClose)).empty()) return e;
  if (!(e = integer("paid_micros", out.paidMicros)).empty()) return e;
  if (out.paidMicros < 0) return ".paid_micros: out of range";
  if (j.contains("currency")) {
    if (!j["currency"].is_string() || j["currency"].get<std::string>().size() != 3)
      return ".currency: must be a three-letter code";
    out.currency = j["currency"].get<std::string>();
  }
  if (j.contains("fail_units")) {
    if (!j["fail_units"].is_array()) return ".fail_units: must be a list of texts";
    // A format's list replaces the one copied from "default" instead of adding to it, so an empty
    // list clears it.
    out.failUnits.clear();
    for (const auto& u : j["fail_units"]) {
      if (!u.is_string()) return ".fail_units: must be a list of texts";
      out.failUnits.push_back(u.get<std::string>());
    }
  }
  return {};
}

std::string ReadNetwork(const nlohmann::json& j, AdNetworkProfile& out) {
  if (!j.is_object()) return ": must be an object";
  if (j.contains("start_latency")) {
    if (!j["start_latency"].is_number() || !(j["start_latency"].get<double>() >= 0))
      return ".start_latency: must be a number of seconds";
    out.startLatencySeconds = j["start_latency"].get<double>();
  }
  if (j.contains("never_starts")) {
    if (!j["never_starts"].is_boolean()) return ".never_starts: must be true or false";
    out.neverStarts = j["never_starts"].get<bool>();
  }
  if (j.contains("seed")) {
    if (!j["seed"].is_number_unsigned()) return ".seed: must be a whole number";
    out.seed = j["seed"].get<uint32_t>();
  }
  // Must come before the format loop, which copies the defaults: with latency 2 in "default" and
  // only fill_rate 0.5 in "rewarded", rewarded ends up with both, whatever the order of keys in
  // the JSON.
  if (j.contains("default")) {
    std::string e = ReadFormat(j["default"], out.defaults);
    if (!e.empty()) return ".default" + e;
  }
  for (AdFormatKind kind : kKinds) {
    const char* key = AdFormatKindName(kind);
    if (!j.contains(key)) continue;
    AdFormatProfile format = out.defaults;
    std::string e = ReadFormat(j[key], format);
    if (!e.empty()) return std::string(".") + key + e;
    out.formats[kind] = format;
  }
  return {};
}

}  // namespace

const char* AdScreenPositionName(AdScreenPosition position) {
  switch (position) {
    case AdScreenPosition::Top:
      return "Top";
    case AdScreenPosition::Bottom:
      return "Bottom";
    case AdScreenPosition::TopLeft:
      return "TopLeft";
    case AdScreenPosition::TopRight:
      return "TopRight";
    case AdScreenPosition::BottomLeft:
      return "BottomLeft";
    case AdScreenPosition::BottomRight:
      return "BottomRight";
    case AdScreenPosition::Center:
      return "Center";
  }
  return "Bottom";
}

// The match is exact, including case, so "top" gives nullopt.
std::optional<AdScreenPosition> ParseAdScreenPosition(const std::string& name) {
  for (AdScreenPosition p : kPositions)
    if (name == AdScreenPositionName(p)) return p;
  return std::nullopt;
}

// ReadNetwork looks these names up as JSON keys, and full-screen loads use them as the prefix of a
// recorded request; renaming one changes both.
const char* AdFormatKindName(AdFormatKind kind) {
  switch (kind) {
    case AdFormatKind::Rewarded:
      return "rewarded";
    case AdFormatKind::Interstitial:
      return "interstitial";
    case AdFormatKind::AppOpen:
      return "app_open";
    case AdFormatKind::Banner:
      return "banner";
    case AdFormatKind::Mrec:
      return "mrec";
    case AdFormatKind::Native:
      return "native";
  }
  return "interstitial";
}

// The reference points into this profile and must not outlive it or the format's entry.
const AdFormatProfile& AdNetworkProfile::For(AdFormatKind kind) const {
  auto it = formats.find(kind);
  return it == formats.end() ? defaults : it->second;
}

AdsProfileResult ReadAdsProfile(const nlohmann::json& profile) {
  AdsProfileResult result;
  // Null stands for no profile: the defaults, with an empty error.
  if (profile.is_null()) return result;
  if (!profile.is_object()) {
    result.error = "profile: must be an object";
    return result;
  }
  // Filled apart from result, so a failure halfway leaves result.profile at its defaults.
  AdsProfile read;
  for (const char* key : {"adnova", "medixnet"}) {
    if (!profile.contains(key)) continue;
    AdNetworkProfile& net = std::string(key) == "adnova" ? read.adnova : read.medixnet;
    std::string e = ReadNetwork(profile[key], net);
    if (!e.empty()) {
      result.error = std::string(key) + e;
      return result;
    }
  }
  result.profile = std::move(read);
  return result;
}
