/*
 * Turns the "ads" object of the settings JSON into an AdsSettings, starting from the struct's
 * defaults and overwriting only the keys that are present. ReadAdsSettings passes each key to a
 * Reader, which checks the JSON type, writes the value and keeps the first problem in its error
 * string. Reading goes on after a problem, but the filled settings are handed out only if that
 * string is still empty at the end.
 */
#include "ads/ads_settings.h"

#include <nlohmann/json.hpp>

namespace {

// Holds a reference to the section, so the JSON must outlive it. Its methods leave the target
// untouched when a key is missing or has a bad value; only the bad value is recorded as an error.
struct Reader {
  const nlohmann::json& j;
  std::string error;  // first problem, "ads.<key>: <why>"

  bool Fail(const std::string& key, const char* why) {
    // Later problems are dropped, so the order of the reads decides which one is reported.
    if (error.empty()) error = "ads." + key + ": " + why;
    return false;
  }
  void Flag(const char* key, bool& out) {
    // The const operator[] of nlohmann::json must not be given a missing key, hence this test
    // before each lookup.
    if (!j.contains(key)) return;
    if (!j[key].is_boolean()) {
      Fail(key, "must be true or false");
      return;
    }
    out = j[key].get<bool>();
  }
  // Takes the object apart from the section so that nested keys work too: path "adnova." and key
  // "app_key" give "ads.adnova.app_key: must be a text".
  void Text(const nlohmann::json& obj, const std::string& path, const char* key, std::string& out) {
    if (!obj.contains(key)) return;
    if (!obj[key].is_string()) {
      Fail(path + key, "must be a text");
      return;
    }
    out = obj[key].get<std::string>();
  }
  void Ids(const nlohmann::json& obj, const std::string& path, const char* key,
           std::vector<std::string>& out) {
    if (!obj.contains(key)) return;
    const nlohmann::json& list = obj[key];
    if (!list.is_array()) {
      Fail(path + key, "must be a list of ad-unit identifiers");
      return;
    }
    // Collected aside so that a bad element cannot leave a half-filled list: ["a", 5] is an error
    // and keeps the old value. An empty array is accepted and empties the list; order and
    // duplicates are kept.
    std::vector<std::string> ids;
    for (const auto& id : list) {
      if (!id.is_string()) {
        Fail(path + key, "must be a list of ad-unit identifiers");
        return;
      }
      ids.push_back(id.get<std::string>());
    }
    out = std::move(ids);
  }
  void Screen(const char* key, AdScreenPosition& out) {
    if (!j.contains(key)) return;
    std::optional<AdScreenPosition> p =
        j[key].is_string() ? ParseAdScreenPosition(j[key].get<std::string>()) : std::nullopt;
    if (!p) {
      Fail(key, "must be Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight or Center");
      return;
    }
    out = *p;
  }
  // Names must match exactly, case included: "Left" is found, "left" falls through to the error.
  void Rectangle(const char* key, RectanglePosition& out) {
    static const std::pair<const char*, RectanglePosition> names[] = {
        {"None", RectanglePosition::None},
        {"Center", RectanglePosition::Center},
        {"Top", RectanglePosition::Top},
        {"Bottom", RectanglePosition::Bottom},
        {"TopLeft", RectanglePosition::TopLeft},
        {"TopRight", RectanglePosition::TopRight},
        {"BottomLeft", RectanglePosition::BottomLeft},
        {"BottomRight", RectanglePosition::BottomRight},
        {"Left", RectanglePosition::Left},
        {"Right", RectanglePosition::Right}};
    if (!j.contains(key)) return;
    if (j[key].is_string())
      for (auto& [name, value] : names)
        if (j[key].get<std::string>() == name) {
          out = value;
          return;
        }
    Fail(key, "must be a medium-rectangle place (BottomLeft, Left, Right, ...)");
  }
  void Offset(const char* key, AdOffset& out) {
    if (!j.contains(key)) return;
    const nlohmann::json& v = j[key];
    // Fractions are refused even when whole in value: [0, -40] passes, [0, -40.0] does not.
    if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer()) {
      Fail(key, "must be two whole numbers [x, y]");
      return;
    }
    out = {v[0].get<int32_t>(), v[1].get<int32_t>()};
  }
};

}  // namespace

AdsSettingsResult ReadAdsSettings(const nlohmann::json& appSettings) {
  AdsSettingsResult result;
  // A missing section is no error: the caller gets the defaults, with mediation NONE, and an empty
  // error.
  if (!appSettings.is_object() || !appSettings.contains("ads")) return result;
  const nlohmann::json& ads = appSettings["ads"];
  if (!ads.is_object()) {
    result.error = "ads: must be an object";
    return result;
  }
  AdsSettings s;
  Reader r{ads, {}};
  if (ads.contains("mediation")) {
    static const std::pair<const char*, AD_MEDIATION> names[] = {{"NONE", AD_MEDIATION::NONE},
                                                                 {"VEXA", AD_MEDIATION::VEXA},
                                                                 {"MEDIX", AD_MEDIATION::MEDIX},
                                                                 {"ADNOVA", AD_MEDIATION::ADNOVA}};
    // Tells an unknown name or a non-string from a match, as NONE is itself a valid choice and
    // s.mediation alone could not show the difference.
    bool found = false;
    if (ads["mediation"].is_string())
      for (auto& [name, value] : names)
        if (ads["mediation"].get<std::string>() == name) {
          s.mediation = value;
          found = true;
        }
    if (!found) r.Fail("mediation", "must be NONE, VEXA, MEDIX or ADNOVA");
  }
  r.Flag("log_debug", s.logDebug);
  if (ads.contains("adnova")) {
    const nlohmann::json& a = ads["adnova"];
    if (!a.is_object()) {
      r.Fail("adnova", "must be an object");
    } else {
      const std::string p = "adnova.";
      r.Text(a, p, "app_key", s.adnovaAppKey);
      r.Ids(a, p, "reward", s.reward);
      r.Ids(a, p, "inter", s.inter);
      r.Ids(a, p, "inter_splash", s.interSplash);
      r.Ids(a, p, "open", s.open);
      r.Ids(a, p, "small_banner", s.smallBanner);
      r.Ids(a, p, "mrec_default", s.mrecDefault);
      r.Ids(a, p, "mrec_open", s.mrecOpen);
      r.Ids(a, p, "mrec_end_level", s.mrecEndLevel);
      r.Ids(a, p, "native_open", s.nativeOpen);
      r.Ids(a, p, "native_age", s.nativeAge);
      r.Ids(a, p, "native_default", s.nativeDefault);
      r.Ids(a, p, "native_level", s.nativeLevel);
      r.Ids(a, p, "native_daily", s.nativeDaily);
      r.Ids(a, p, "native_inter", s.nativeInter);
    }
  }
  if (ads.contains("medixnet")) {
    if (!ads["medixnet"].is_object()) {
      r.Fail("medixnet", "must be an object");
    } else {
      r.Text(ads["medixnet"], "medixnet.", "app_key", s.medixAppKey);
    }
  }
  r.Screen("small_banner_pos", s.smallBannerPos);
  r.Screen("banner_pos", s.bannerPos);
  r.Flag("adaptive_banner", s.adaptiveBanner);
  r.Rectangle("mrec_default_pos", s.mrecDefaultPos);
  r.Rectangle("mrec_open_pos", s.mrecOpenPos);
  r.Rectangle("mrec_end_level_pos", s.mrecEndLevelPos);
  r.Offset("mrec_default_offset", s.mrecDefaultOffset);
  r.Offset("mrec_open_offset", s.mrecOpenOffset);
  r.Offset("mrec_end_level_offset", s.mrecEndLevelOffset);
  r.Flag("use_mrec_open", s.useMrecOpen);
  r.Flag("use_app_open", s.useAppOpen);
  r.Flag("preload_ad_open", s.preloadAdOpen);
  r.Flag("use_native_inter", s.useNativeInter);
  if (ads.contains("profile")) {
    AdsProfileResult profile = ReadAdsProfile(ads["profile"]);
    // The profile has its own reader, so its error gets the section's path here, and yields to any
    // problem found earlier.
    if (!profile.error.empty() && r.error.empty()) r.error = "ads.profile." + profile.error;
    s.profile = profile.profile;
  }
  if (!r.error.empty()) {
    // A broken section falls back to no advertising at all rather than half of it.
    result.error = r.error;
    return result;
  }
  // Reached only without errors, so result.error is still empty here.
  result.settings = std::move(s);
  return result;
}
