#pragma once
// The advertising and game rules that the remote configuration overwrites; kept in the save record.

#include <cstdint>

struct RemoteConfig {
  bool UseAdnovaInter = false;        // interstitials come from the direct network
  bool UseAdnovaReward = false;       // rewarded advertisements come from the direct network
  bool UseAdnovaBanner = false;       // the banner comes from the direct network
  bool UseAdnovaMrec = false;         // medium rectangles come from the direct network
  bool UseLumora = true;              // fetched only
  bool ShowInter = true;              // interstitials, app-open ads and the small banner allowed
  bool InterStartLevel = false;       // an interstitial before a level starts...
  int32_t InterStartFromLevel = 100;  // ...once unlockLevel has reached this
  float DurationBetweenAds = 0;       // interstitial spacing, seconds
  float TimeFirstInter = 1;           // delay of the first interstitial, seconds
  float TimeLoadOpenAds = 5;          // app-open wait of the loading pop-up, seconds
  float TimeAutoCloseAge = 10;        // auto-close of the age and language pop-ups, seconds
  float TimeShowCloseAge = 3;         // delay before those pop-ups offer their confirm button
  bool ShowLevel = false;             // fetched only
  bool UseTutorial = true;            // fetched only
  int32_t LevelRate = 5;              // fetched only
  int32_t BonusRate = 5000;           // fetched only
  int32_t LevelAdsBonus = 5;          // fetched only
  int32_t LogLevelDetail = 10;        // analytics detail level
  bool UseTimeUp = false;             // fetched only
  float TimeUpValue = 30;             // fetched only
  float TimeUpExtra = 30;             // fetched only
  int32_t MaxRevive = 3;              // revives allowed per level run

  bool operator==(const RemoteConfig&) const = default;
};
