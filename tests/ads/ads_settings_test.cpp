// The "ads" section of the settings and the --ads-profile file: what they set, and a clear
// message with the no-advertising defaults when they are broken.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ads/ads_networks.h"
#include "ads/ads_settings.h"
#include "support/scratch_files.h"

// One input covers each shape the reader handles here: a named choice, nested objects, a list, an
// offset pair, a flag and a network profile.
TEST(AdsSettings, TheSectionSetsNetworksIdentifiersPlacesAndProfile) {
  // ReadAdsSettings takes the whole settings document and finds the "ads" section itself, which is
  // why the messages in the next test begin with "ads.".
  AdsSettingsResult r = ReadAdsSettings(nlohmann::json::parse(R"({"ads": {
      "mediation": "MEDIX", "adnova": {"app_key": "k", "reward": ["a", "b"]},
      "medixnet": {"app_key": "m"}, "mrec_open_pos": "Left", "mrec_open_offset": [4, -2],
      "small_banner_pos": "Top", "use_app_open": false,
      "profile": {"adnova": {"rewarded": {"fill_rate": 0}}}}})"));
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.settings.mediation, AD_MEDIATION::MEDIX);
  EXPECT_EQ(r.settings.adnovaAppKey, "k");
  EXPECT_EQ(r.settings.medixAppKey, "m");
  EXPECT_EQ(r.settings.reward, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(r.settings.mrecOpenPos, RectanglePosition::Left);
  EXPECT_EQ(r.settings.mrecOpenOffset.x, 4);
  // The negative y shows that an offset keeps its sign.
  EXPECT_EQ(r.settings.mrecOpenOffset.y, -2);
  EXPECT_EQ(r.settings.smallBannerPos, AdScreenPosition::Top);
  EXPECT_FALSE(r.settings.useAppOpen);
  // The zero is written under "rewarded" alone, and For must return that format's own value.
  EXPECT_EQ(r.settings.profile.adnova.For(AdFormatKind::Rewarded).fillRate, 0);
  EXPECT_EQ(ReadAdsSettings(nlohmann::json::object()).error, "");  // no section: no ads
}

TEST(AdsSettings, BrokenInputIsNamedAndFallsBackToNoAdvertising) {
  struct Case {
    const char* json;
    const char* error;
  };
  for (Case c : {Case{R"({"ads": {"mediation": "ADMOB"}})",
                      "ads.mediation: must be NONE, VEXA, MEDIX or ADNOVA"},
                 Case{R"({"ads": {"mediation": "ADNOVA", "adnova": {"inter": "x"}}})",
                      "ads.adnova.inter: must be a list of ad-unit identifiers"},
                 Case{R"({"ads": {"mrec_default_offset": [1]}})",
                      "ads.mrec_default_offset: must be two whole numbers [x, y]"},
                 Case{R"({"ads": {"profile": {"adnova": {"default": {"latency": -1}}}}})",
                      "ads.profile.adnova.default.latency: out of range"}}) {
    // The second case names a valid network, ADNOVA, beside a broken list, yet NONE must come
    // back: one bad field discards the values that were read correctly.
    AdsSettingsResult r = ReadAdsSettings(nlohmann::json::parse(c.json));
    // The whole message is compared, path included, so renaming a key or rewording a message means
    // changing this table too.
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.settings.mediation, AD_MEDIATION::NONE);
    EXPECT_TRUE(r.settings.inter.empty());
  }
  testfiles::ScratchDir dir;
  // Only a fragment is matched here, which leaves the rest of the message free to change.
  EXPECT_NE(LoadAdsProfileFile(dir.path() / "missing.json").error.find("cannot be read"),
            std::string::npos);
  testfiles::WriteText(dir.path() / "bad.json", "{not json");
  EXPECT_NE(LoadAdsProfileFile(dir.path() / "bad.json").error.find("not valid JSON"),
            std::string::npos);
}
