/*
 * Turns game and advertising calls into named events with parameter lists and hands them to the
 * analytics service. The small builders at the top fix the parameter sets that several events
 * share; the public calls pick a name, add what is special to them and end in Send, the one place
 * that checks the service state and contains exceptions. Game calls also write a line through
 * Debug, and the level calls add a second event named after the level while its id is within
 * LogLevelDetail. Ad impressions take one extra path, a revenue report to the attribution service.
 * No state is kept here: the status, the services and the controller are looked up again on each
 * call.
 */
#include "analytics/analytics_logger.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <string>

#include <spdlog/spdlog.h>

#include "analytics/cloud_services.h"
#include "analytics/services.h"
#include "game/game_controller.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/sdk/analytics_service.h"
#include "platform/sdk/attribution_service.h"

namespace {

using Params = std::vector<EventParameter>;

std::string Text(int v) {
  return std::to_string(v);
}

// Whole numbers without a decimal point ("3"), others in their shortest exact form.
std::string NumberText(double v) {
  // The 9e15 bound lies just under 2^53, where a double still holds each whole number exactly, and
  // it keeps the cast inside the range of long long. NaN and infinities fail isfinite and go on to
  // to_chars. 3.0 gives "3", while 2.5 fails the trunc test and gives "2.5" below.
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9e15)
    return std::to_string(static_cast<long long>(v));
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating zero, so the string has to be built from the range up to end.
  return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

// Ids travel as text, not as numbers. The set is returned by value, so callers such as
// LevelSuccess can append their own parameters to it.
Params ModeLevelCar(int mode_id, int level_id, int car_id) {
  return {{AnalyticsLogger::MODE_ID, Text(mode_id)},
          {AnalyticsLogger::LEVEL_ID, Text(level_id)},
          {AnalyticsLogger::CAR_ID, Text(car_id)}};
}

std::string ModeLevelCarLine(int mode_id, int level_id, int car_id) {
  return "mode_id: " + Text(mode_id) + ", level_id: " + Text(level_id) +
         ", car_id: " + Text(car_id);
}

// Takes level_id before mode_id, the reverse of ModeLevelCar. Both are plain ints, so the compiler
// won't notice a swap; the show calls below keep this same order.
Params AdShowSet(const std::string& typeAds, const std::string& place, int level_id, int mode_id) {
  return {{AnalyticsLogger::TYPE_AD, typeAds},
          {AnalyticsLogger::PLACEMENT, place},
          {AnalyticsLogger::LEVEL_ID, Text(level_id)},
          {AnalyticsLogger::MODE_ID, Text(mode_id)}};
}

Params TypeAd(const std::string& typeAds) {
  return {{AnalyticsLogger::TYPE_AD, typeAds}};
}

Params TypeAdError(const std::string& typeAds, int errorCode) {
  return {{AnalyticsLogger::TYPE_AD, typeAds}, {AnalyticsLogger::ERROR_CODE, Text(errorCode)}};
}

}  // namespace

void AnalyticsLogger::Awake() {
  engine().DontDestroyOnLoad(&gameObject());
}

// ---- plumbing ----------------------------------------------------------------------------------

bool AnalyticsLogger::LogDebug() {
  return GameController::Instance && GameController::Instance->logDebug;
}

// Reads the player's copy of the rules, the one CloudServices::SetAllKeys fills, so the limit can
// change during a session once a fetch has been applied.
int AnalyticsLogger::LogLevelDetail() {
  return GameController::Instance ? GameController::Instance->_player.remoteConfig.LogLevelDetail
                                  : 10;
}

// Pads the digits first and puts the sign in front afterwards, so the sign doesn't count towards
// the width: with digits 3, 7 gives "007" and -5 gives "-005". A number already wider than digits
// is never cut.
std::string AnalyticsLogger::LevelName(std::string_view before, int level_id, int digits,
                                       std::string_view after) {
  // Widened before negating, because the lowest int has no positive counterpart in int.
  std::string number = std::to_string(level_id < 0 ? -static_cast<long long>(level_id)
                                                   : static_cast<long long>(level_id));
  // Compared as int so that a zero or negative digits simply means no padding; as size_t a
  // negative one would turn into a huge width.
  if (static_cast<int>(number.size()) < digits)
    number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
  if (level_id < 0) number.insert(0, 1, '-');
  std::string name(before);
  name += number;
  name += after;
  return name;
}

// The switch is tested only here, so callers build their text even when logging is off.
void AnalyticsLogger::Debug(const std::string& line) {
  if (LogDebug()) spdlog::info("{}{}", prefix, line);
}

// The single exit for analytics events. A std::exception raised on the way is logged and goes no
// further, so a failing service can't interrupt the game code that reported something.
void AnalyticsLogger::Send(std::string_view name, const std::vector<EventParameter>& params) {
  try {
    // The service is given this local list, which leaves the caller's own untouched.
    Params copy(params.begin(), params.end());
    if (CloudServices::AnalyticStatus.load() != CloudServicesStatus::Initialized) return;
    Services* services = Services::current;
    if (!services || !services->analytics) return;
    services->analytics->LogEvent(name, copy);
  } catch (const std::exception& e) {
    spdlog::error("exception: {}", e.what());
  }
}

// ---- game events -------------------------------------------------------------------------------

void AnalyticsLogger::LevelStart(int mode_id, int level_id, int car_id) {
  Debug("LevelStart, Parameter (" + ModeLevelCarLine(mode_id, level_id, car_id) + ")");
  Send("Level_all_start", ModeLevelCar(mode_id, level_id, car_id));
  if (level_id > LogLevelDetail()) return;
  const std::string name = LevelName("Level_", level_id, 2, "_start");
  Debug(name);
  Send(name);
}

void AnalyticsLogger::LevelSuccess(int mode_id, int level_id, int car_id, int star, int time) {
  Debug("LevelSuccess, Parameter (" + ModeLevelCarLine(mode_id, level_id, car_id) + ")");
  Params params = ModeLevelCar(mode_id, level_id, car_id);
  params.emplace_back(STAR, Text(star));
  // The play time goes in as an int, whereas the star count and the ids are text; the per-level
  // event below does the same.
  params.emplace_back(TIME_PLAY, time);
  Send("Level_all_win", params);
  // Must stay ahead of the limit check, or levels above LogLevelDetail would no longer report a
  // level-up. A win within the limit therefore sends three events.
  LevelUp(level_id, car_id);
  if (level_id > LogLevelDetail()) return;
  const std::string name = LevelName("Level_", level_id, 2, "_win");
  Debug(name + ", Parameter (car_id: " + Text(car_id) + ", time_play: " + Text(time) + ")");
  Send(name, {{CAR_ID, Text(car_id)}, {TIME_PLAY, time}});
}

void AnalyticsLogger::LevelUp(int level_id, int car_id) {
  Debug("LevelUp, Parameter (, level_id: " + Text(level_id) + ", car_id: " + Text(car_id) + ")");
  Send(AnalyticsNames::EventLevelUp, {{AnalyticsNames::ParamLevel, Text(level_id)},
                                      {AnalyticsNames::ParamCharacter, Text(car_id)}});
}

void AnalyticsLogger::LevelFail(int mode_id, int level_id, int car_id,
                                const std::string& failType) {
  Debug("LevelFail, Parameter (" + ModeLevelCarLine(mode_id, level_id, car_id) +
        ",fail_type: " + failType + ")");
  Params params = ModeLevelCar(mode_id, level_id, car_id);
  params.emplace_back(FAIL_REASON, failType);
  Send("Level_all_fail", params);
  if (level_id > LogLevelDetail()) return;
  // The suffix is "_failed" although the total event ends in "_fail". This event has no
  // parameters, so the reason is found only in the total one.
  const std::string name = LevelName("Level_", level_id, 2, "_failed");
  Debug(name);
  Send(name);
}

void AnalyticsLogger::LevelRestart(int mode_id, int level_id, int car_id) {
  Debug("LevelRestart, Parameter (" + ModeLevelCarLine(mode_id, level_id, car_id) + ")");
  Send("Level_all_restart", ModeLevelCar(mode_id, level_id, car_id));
  if (level_id > LogLevelDetail()) return;
  const std::string name = LevelName("Level_", level_id, 2, "_restart");
  Debug(name);
  Send(name);
}

void AnalyticsLogger::LevelRevive(int mode_id, int level_id, int car_id,
                                  const std::string& failType) {
  Debug("LevelRevive, Parameter (" + ModeLevelCarLine(mode_id, level_id, car_id) +
        ", failType: " + failType + ")");
  Params params = ModeLevelCar(mode_id, level_id, car_id);
  params.emplace_back(FAIL_REASON, failType);
  Send("Level_all_revive", params);
  if (level_id > LogLevelDetail()) return;
  // Pads to three digits where the other level events use two, and makes the reason part of the
  // name: level 7 with failType "time" gives "Level_007_revive_time". Each distinct failType thus
  // creates an event name of its own per level.
  const std::string name = LevelName("Level_", level_id, 3, "_revive_" + failType);
  Debug(name);
  Send(name);
}

void AnalyticsLogger::BuyCar(int mode_id, int level_id, int car_id, const std::string& type_buy) {
  Debug("BuyCar_" + Text(car_id) + ", Parameter (mode_id: " + Text(mode_id) +
        ", level_id: " + Text(level_id) + ",type_buy: " + type_buy + ")");
  // The car id is carried by the event name, unpadded, and not by a parameter: car 4 sends
  // "Buy_Car_4".
  Send("Buy_Car_" + Text(car_id),
       {{MODE_ID, Text(mode_id)}, {BUY_TYPE, type_buy}, {LEVEL_ID, Text(level_id)}});
}

void AnalyticsLogger::ClickButton(const std::string& name, int level_id) {
  Debug("ClickButton, Parameter (name: " + name + ",level_id: " + Text(level_id) + ")");
  Send("ClickButton", {{BUTTON_NAME, name}, {LEVEL_ID, Text(level_id)}});
}

void AnalyticsLogger::ScreenHomeClick(const std::string& button) {
  Debug("ScreenHomeClick, Parameter (button: " + button + ")");
  Send("Screen_home_click", {{BUTTON_NAME, button}});
}

// The caller chooses the whole event name, and the time is sent as text: CloudServices::SetAllKeys
// passes seconds modulo 60, so a 75 second wait arrives as "15".
void AnalyticsLogger::RegularEvent(const std::string& name, double time) {
  Debug(name + ", Parameter ()");
  Send(name, {{"time_wait", NumberText(time)}});
}

// ---- advertising events ------------------------------------------------------------------------

void AnalyticsLogger::InitMedixSuccess() {
  // From here on the calls go straight to Send without a Debug line, so logDebug shows nothing of
  // the advertising events.
  Send("Init_medix_success");
}
void AnalyticsLogger::InterCall(const std::string& typeAds) {
  Send("Ad_inters_call", TypeAd(typeAds));
}
void AnalyticsLogger::InterReady(const std::string& typeAds) {
  Send("Ad_inters_call_available", TypeAd(typeAds));
}
void AnalyticsLogger::InterCallFail(const std::string& typeAds, int errorCode) {
  Send("Ad_inters_call_failed", TypeAdError(typeAds, errorCode));
}
void AnalyticsLogger::InterShow(const std::string& typeAds, const std::string& place, int level_id,
                                int mode_id) {
  Send("Ad_inters_show_Active", AdShowSet(typeAds, place, level_id, mode_id));
}
void AnalyticsLogger::InterShowSuccess(const std::string& typeAds, const std::string& place,
                                       int level_id, int mode_id) {
  Send("Ad_inters_show_Success", AdShowSet(typeAds, place, level_id, mode_id));
}
void AnalyticsLogger::InterShowFail(const std::string& typeAds, const std::string& place,
                                    int level_id, int mode_id, int errorCode) {
  Params params = AdShowSet(typeAds, place, level_id, mode_id);
  // The error code comes on top of the shared show set, so a failed show can be compared with the
  // others by placement, level and mode.
  params.emplace_back(ERROR_CODE, Text(errorCode));
  Send("Ad_inters_show_Failed", params);
}
void AnalyticsLogger::InterShowNotReady(const std::string& typeAds, const std::string& place,
                                        int level_id, int mode_id) {
  Send("Ad_inters_show_unavailable", AdShowSet(typeAds, place, level_id, mode_id));
}
void AnalyticsLogger::RewardCall(const std::string& typeAds) {
  Send("Ad_reward_call", TypeAd(typeAds));
}
void AnalyticsLogger::RewardReady(const std::string& typeAds) {
  Send("Ad_reward_call_available", TypeAd(typeAds));
}
void AnalyticsLogger::RewardCallFail(const std::string& typeAds, int errorCode) {
  Send("Ad_reward_call_failed", TypeAdError(typeAds, errorCode));
}
void AnalyticsLogger::RewardShow(const std::string& typeAds, const std::string& place, int level_id,
                                 int mode_id) {
  Send("Ad_reward_show_Active", AdShowSet(typeAds, place, level_id, mode_id));
}
void AnalyticsLogger::RewardShowSuccess(const std::string& typeAds, const std::string& place,
                                        int level_id, int mode_id) {
  Send("Ad_reward_show_Success", AdShowSet(typeAds, place, level_id, mode_id));
}
void AnalyticsLogger::RewardShowFail(const std::string& typeAds, const std::string& place,
                                     int level_id, int mode_id, int errorCode) {
  Params params = AdShowSet(typeAds, place, level_id, mode_id);
  params.emplace_back(ERROR_CODE, Text(errorCode));
  Send("Ad_reward_show_Failed", params);
}
void AnalyticsLogger::RewardShowNotReady(const std::string& typeAds, const std::string& place,
                                         int level_id, int mode_id) {
  Send("Ad_reward_show_unavailable", AdShowSet(typeAds, place, level_id, mode_id));
}
void AnalyticsLogger::BannerCall(const std::string& typeAds) {
  Send("Banner_call", TypeAd(typeAds));
}
void AnalyticsLogger::BannerReady(const std::string& typeAds) {
  Send("Banner_ready", TypeAd(typeAds));
}
void AnalyticsLogger::BannerCallFail(const std::string& typeAds, int errorCode) {
  Send("Banner_call_fail", TypeAdError(typeAds, errorCode));
}
void AnalyticsLogger::OpenadsCall() {
  Send("Openad_call");
}
void AnalyticsLogger::OpenadsReady() {
  Send("Openad_ready");
}
void AnalyticsLogger::OpenadsFail(int errorCode) {
  // Carries only the error code; unlike the interstitial, reward and banner failures there is no
  // TypeAds parameter.
  Send("Openad_call_fail", {{ERROR_CODE, Text(errorCode)}});
}
void AnalyticsLogger::OpenadsShow() {
  Send("Openad_show");
}
void AnalyticsLogger::OpenadsShowSuccess() {
  Send("Openad_show_success");
}
void AnalyticsLogger::OpenadsShowFail(int errorCode) {
  Send("Openad_show_fail", {{ERROR_CODE, Text(errorCode)}});
}
void AnalyticsLogger::OpenadsNotReady() {
  Send("Openad_not_ready");
}
void AnalyticsLogger::NativeCall(const std::string& adId) {
  Send("Native_call", {{AD_ID, adId}});
}
void AnalyticsLogger::NativeReady(const std::string& adId) {
  Send("Native_ready", {{AD_ID, adId}});
}
void AnalyticsLogger::NativeImpression(const std::string& adId) {
  Send("Native_impression", {{AD_ID, adId}});
}
void AnalyticsLogger::NativeCallFail(const std::string& adId) {
  // Identifies the ad unit alone; no error code is passed in or sent for native ads.
  Send("Native_call_fail", {{AD_ID, adId}});
}

// Only a missing revenue stops the report. A revenue that is present but 0.0 passes the test and
// goes to both services.
void AnalyticsLogger::OnImpressAds(const AdImpression& impression) {
  // Without a revenue there is nothing to count: a made-up zero would skew the revenue reports.
  if (!impression.revenue) {
    spdlog::warn("ad impression from {} ({}) without revenue; not reported", impression.networkName,
                 impression.adUnit);
    return;
  }
  // This report has its own try so that an exception from the attribution service doesn't cost the
  // analytics event below. It also doesn't depend on AnalyticStatus: an impression that comes
  // before analytics is ready still reaches attribution, while Send drops its half.
  try {
    Services* services = Services::current;
    if (services && services->attribution) {
      AdRevenueReport report;
      report.source = impression.networkName;
      report.networkType = AdRevenueNetworkType::MedixHub;
      // Dereferencing is valid here and in the event below because the early return has ruled out
      // an empty optional.
      report.revenue = *impression.revenue;
      report.currency = CURRENCY;
      report.extras["AdUnitID"] = impression.adUnit;
      services->attribution->LogAdRevenue(report);
    }
  } catch (const std::exception& e) {
    spdlog::error("exception: {}", e.what());
  }
  // Revenue is passed as a double, not through NumberText, so it stays a number next to its
  // currency.
  Send(AnalyticsNames::EventAdImpression,
       {{AnalyticsNames::ParamAdPlatform, AD_PLATFORM},
        {AnalyticsNames::ParamAdSource, impression.networkName},
        {AnalyticsNames::ParamAdFormat, impression.adUnit},
        {AnalyticsNames::ParamAdUnitName, impression.instanceName},
        {AnalyticsNames::ParamCurrency, CURRENCY},
        {AnalyticsNames::ParamValue, *impression.revenue}});
}
