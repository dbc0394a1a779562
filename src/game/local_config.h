#pragma once
// Constants fixed at build time: scene names, pop-up names, the rating bonus, the maker's page.

#include <string>
#include <utility>
#include <vector>

// Pop-up keys. The UI manager addresses pop-ups through its fields; these name them for lookups.
enum class popup {
  None = 0,
  ACheckPoint = 1,
  AMissionCompleted = 2,
  AMissionFailed = 3,
  APerfectLand = 4,
  AWOW = 5,
  Completed = 6,
  CountDownPlay = 7,
  Revive = 8,
  ReviveAds = 9,
  Failed = 10,
  Loading = 11,
  Pause = 12,
  TextPopup = 13,
  Rate = 14,
  SelectLevel = 15,
  Settings = 16,
  Notify = 18,
  TimeUp = 19,
  Forward = 20,
  DailyReward = 21,
  Claim = 22,
  ComingSoon = 23,
};

struct LocalConfig {
  static const int bonusRate;                                        // coins for rating the game
  static std::string STORE_URL_ANDROID;                              // maker's page; from settings
  static const std::vector<std::string> sceneName;                   // by index, see the .cpp
  static const std::vector<std::pair<popup, std::string>> lstPopup;  // key -> display name
  static std::string GetPopup(popup key);  // first pair with the key; "Failed" when none has it
};
