#pragma once
// The game's vocabulary towards the analytics service: one static call per thing worth
// counting. Event and parameter names are a contract with whoever reads the data and are sent
// exactly as written here. Events leave only while CloudServices::AnalyticStatus is Initialized;
// earlier ones are dropped, never queued. Every call may be made with no logger object, no game
// controller and no services.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/sdk/event_file_writer.h"

// The mediation network's record of one paid impression.
struct AdImpression {
  std::string adUnit;             // the ad-unit (format) name
  std::string networkName;        // the network that filled it
  std::string instanceName;       // the ad-unit instance
  std::optional<double> revenue;  // currency units (USD); none: the network did not say
};

class AnalyticsLogger : public Component {
 public:
  // ---- parameter names and fixed values -------------------------------------------------------
  static constexpr const char* MODE_ID = "mode_id";
  static constexpr const char* LEVEL_ID = "level_id";
  static constexpr const char* CAR_ID = "car_id";
  static constexpr const char* STAR = "star";
  static constexpr const char* TIME_PLAY = "time_play";
  static constexpr const char* TYPE_AD = "TypeAds";  // which network or advertisement slot
  static constexpr const char* ERROR_CODE = "Error";
  static constexpr const char* PLACEMENT = "Placement";
  static constexpr const char* BUTTON_NAME = "name";
  static constexpr const char* BUY_TYPE = "type_buy";
  static constexpr const char* AD_ID = "ad_id";  // native ad-unit identifier
  static constexpr const char* FAIL_REASON = "fail_type";
  static constexpr const char* AD_PLATFORM = "MedixHub";  // ad platform of revenue impressions
  static constexpr const char* CURRENCY = "USD";
  static constexpr const char* prefix = "===[Cloudry Log] Send event: ";

  // ---- values read at each call ---------------------------------------------------------------
  static bool LogDebug();       // the game controller's logDebug; false without one
  static int LogLevelDetail();  // highest level with per-level events; 10 without a controller

  // ---- game events ----------------------------------------------------------------------------
  static void LevelStart(int mode_id, int level_id, int car_id);
  static void LevelSuccess(int mode_id, int level_id, int car_id, int star, int time);
  static void LevelUp(int level_id, int car_id);  // the service's standard level-up
  static void LevelFail(int mode_id, int level_id, int car_id, const std::string& failType);
  static void LevelRestart(int mode_id, int level_id, int car_id);
  static void LevelRevive(int mode_id, int level_id, int car_id, const std::string& failType);
  static void BuyCar(int mode_id, int level_id, int car_id, const std::string& type_buy);
  static void ClickButton(const std::string& name, int level_id);
  static void ScreenHomeClick(const std::string& button);
  static void RegularEvent(const std::string& name, double time);  // "time_wait" = time

  // ---- advertising events ---------------------------------------------------------------------
  static void InitMedixSuccess();
  static void InterCall(const std::string& typeAds);
  static void InterReady(const std::string& typeAds);
  static void InterCallFail(const std::string& typeAds, int errorCode);
  static void InterShow(const std::string& typeAds, const std::string& place, int level_id,
                        int mode_id);
  static void InterShowSuccess(const std::string& typeAds, const std::string& place, int level_id,
                               int mode_id);
  static void InterShowFail(const std::string& typeAds, const std::string& place, int level_id,
                            int mode_id, int errorCode);
  static void InterShowNotReady(const std::string& typeAds, const std::string& place, int level_id,
                                int mode_id);
  static void RewardCall(const std::string& typeAds);
  static void RewardReady(const std::string& typeAds);
  static void RewardCallFail(const std::string& typeAds, int errorCode);
  static void RewardShow(const std::string& typeAds, const std::string& place, int level_id,
                         int mode_id);
  static void RewardShowSuccess(const std::string& typeAds, const std::string& place, int level_id,
                                int mode_id);
  static void RewardShowFail(const std::string& typeAds, const std::string& place, int level_id,
                             int mode_id, int errorCode);
  static void RewardShowNotReady(const std::string& typeAds, const std::string& place, int level_id,
                                 int mode_id);
  static void BannerCall(const std::string& typeAds);
  static void BannerReady(const std::string& typeAds);
  static void BannerCallFail(const std::string& typeAds, int errorCode);
  static void OpenadsCall();
  static void OpenadsReady();
  static void OpenadsFail(int errorCode);
  static void OpenadsShow();
  static void OpenadsShowSuccess();
  static void OpenadsShowFail(int errorCode);
  static void OpenadsNotReady();
  static void NativeCall(const std::string& adId);
  static void NativeReady(const std::string& adId);
  static void NativeImpression(const std::string& adId);
  static void NativeCallFail(const std::string& adId);
  static void OnImpressAds(const AdImpression& impression);  // attribution report + ad_impression

  void Awake() override;  // survives scene loads; the object itself does nothing else

  // ---- helpers --------------------------------------------------------------------------------
  // A per-level event name: "{0:00}" style, the level id zero-padded to at least `digits`.
  static std::string LevelName(std::string_view before, int level_id, int digits,
                               std::string_view after);

 private:
  static void Send(std::string_view name, const std::vector<EventParameter>& params = {});
  static void Debug(const std::string& line);  // prefix + line, when LogDebug()
};
