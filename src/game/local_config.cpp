#include "game/local_config.h"

const int LocalConfig::bonusRate = 5000;

// Replaced at start-up by the value in assets/settings.json; this is the shipped value.
std::string LocalConfig::STORE_URL_ANDROID =
    "https://play.google.com/store/apps/developer?id=Stuntline+Games";

const std::vector<std::string> LocalConfig::sceneName = {
    "0_SplashScene",  // the first scene of the build
    "1_MainScene_1",  // kept letter for letter; the splash loads the main scene by its own name
    "3_RaceScene",    // the level scene
    "CompleteScene",  // the car-claim pop-up's close
    "2_GarageScene",  // the garage scene
};

const std::vector<std::pair<popup, std::string>> LocalConfig::lstPopup = {
    {popup::ACheckPoint, "ACheckPoint"},
    {popup::AMissionCompleted, "AMissionCompleted"},
    {popup::AMissionFailed, "AMissionFailed"},
    {popup::APerfectLand, "APerfectLand"},
    {popup::AWOW, "AWOW"},
    {popup::Completed, "Completed"},
    {popup::CountDownPlay, "CountDownPlay"},
    {popup::Revive, "Revive"},
    {popup::ReviveAds, "ReviveAds"},
    {popup::Failed, "Failed"},
    {popup::Loading, "Loading"},
    {popup::Pause, "Pause"},
    {popup::TextPopup, "TextPopup"},
    {popup::Rate, "Rate"},
    {popup::SelectLevel, "SelectLevel"},
    {popup::Settings, "Settings"},
    {popup::Notify, "Notification"},
    {popup::TimeUp, "TimesUp"},
    {popup::Forward, "Forward"},
    {popup::DailyReward, "DailyReward"},
    {popup::Claim, "Claim"},
    {popup::ComingSoon, "ComingSoon"},
};

std::string LocalConfig::GetPopup(popup key) {
  for (const auto& [k, name] : lstPopup)
    if (k == key) return name;
  return lstPopup[9].second;  // "Failed"
}
