#pragma once
// The one advertising controller of the game. It starts the direct ad network ("adnova") and the
// mediation network ("medixnet"), loads their advertisements ahead of need, shows rewarded
// advertisements and reports their outcome, decides and paces interstitials, keeps the banners,
// medium rectangles and native panels, and runs the opening interstitial and app-open
// advertisements. Lives in the main scene, survives scene loads; reached through Instance, and
// every caller skips its call when Instance is null.
//
// The networks call back on their own threads. Every callback is posted to the main thread
// before it touches a field here, a screen or the save record; callbacks that arrive after the
// controller is gone are dropped.
//
// Requesting a rewarded advertisement: set GameController::adType to your reason, subscribe to
// OnRewardComplete while enabled, call ShowReward(placement), and act only when isDone is true and
// adType is still your reason. Requesting an interstitial: ShowInter(placement, next) runs `next`
// exactly once, at once when no interstitial is due, or when the shown one closes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_settings.h"
#include "ads/ads_types.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"

class AdNativePanel;
class AdnovaNetwork;
class MedixNetwork;
class GameObject;
struct AdnovaAd;
struct AdnovaBanner;
struct AdnovaNativeAd;
struct AdValue;
struct AdsLink;

class AdsController : public Component {
 public:
  static inline AdsController* Instance = nullptr;  // the live controller; null when none
  // The runner's networks and settings, given to the controller the main scene builds. Set and
  // cleared by their owner (the runner or a test); the networks must go before the engine.
  static inline AdnovaNetwork* defaultAdnova = nullptr;
  static inline MedixNetwork* defaultMedix = nullptr;
  static inline const AdsSettings* defaultSettings = nullptr;

  // ---- labels sent as the analytics type of advertising events --------------------------------
  static constexpr const char* adnova = "adnova";
  static constexpr const char* medixnet = "medixnet";
  static constexpr const char* inter_splash = "inter_splash";
  static constexpr const char* mrec_open = "mrec_open";
  static constexpr const char* mrec_default = "mrec_default";
  static constexpr const char* mrec_end_level = "mrec_end_level";
  static constexpr const char* small_banner = "small_banner";
  static constexpr const char* logPrefix = "[AdsController] ";

  // ---- settings (scene values; ApplySettings copies them from AdsSettings) ---------------------
  AD_MEDIATION Mediation = AD_MEDIATION::NONE;
  bool logDebug = false;
  std::string medixAppKey;  // the mediation network's app key; empty: it does not start
  std::vector<std::string> reward_android, inter_android, inter_splash_android, openad_android;
  std::vector<std::string> small_banner_android;
  std::vector<std::string> mrec_default_android, mrec_open_android, mrec_end_level_android;
  std::vector<std::string> native_open_android, native_age_android, native_default_android,
      native_level_android, native_daily_android, native_inter_android;
  bool adaptiveBanner = false;
  AdScreenPosition small_banner_pos = AdScreenPosition::Bottom;  // the direct small banner
  AdScreenPosition banner_pos = AdScreenPosition::Bottom;        // the mediation banner
  RectanglePosition mrec_default_pos = RectanglePosition::BottomLeft;
  RectanglePosition mrec_open_pos = RectanglePosition::BottomRight;
  RectanglePosition mrec_end_level_pos = RectanglePosition::BottomLeft;
  AdOffset mrec_default_offset, mrec_open_offset, mrec_end_level_offset;
  bool useMrecOpen = true;      // medium rectangle on the first-run questions
  bool useAppOpen = true;       // app-open advertisements on
  bool preloadAdOpen = false;   // keep an app-open advertisement loaded ahead
  bool UseNativeInter = false;  // native panel in place of a missing interstitial
  std::function<GameObject*(GameObject* parent)> NativeInter;  // builds the panel; none: none
  Ref<GameObject> MainCanvas;              // where the native-interstitial panel goes
  float microValue = 1000000;              // direct network's revenue unit per currency unit
  float defaultDuration = 5;               // seconds between interstitials without a save record
  float timeReloadNative = 10;             // seconds a default native advertisement is reused
  AdnovaNetwork* adnovaNetwork = nullptr;  // the direct SDK; none: it never starts
  MedixNetwork* medixNetwork = nullptr;    // the mediation SDK; none: it never starts

  void ApplySettings(const AdsSettings& settings);  // identifiers, mediation, places, switches

  // ---- run-time state ---------------------------------------------------------------------------
  std::string currentPlacement = "start";  // placement of the request being served
  bool isShowingAds = false;      // a rewarded or interstitial ad is up; blocks app-open ads
  bool grantReward = false;       // the mediation network granted the reward of the ad up now
  bool firstStart = true;         // the next pacing check is the first of the run
  double lastAdTime = 0;          // clock seconds: the controller's start, or the last inter close
  int32_t adCount = 0;            // start-up readiness; above 1 hurries the loading bar
  bool gameLoaded = false;        // the first screen has opened; app-open loads wait for it
  bool loadAllAds = false;        // the direct network's formats have been loaded once
  bool hideApp = false;           // a flow sent the player out of the app (rating); never cleared
  bool loadOpenAd = false;        // an app-open advertisement is being waited for
  bool isShowingAppOpen = false;  // an app-open advertisement is up
  bool adnovaStarted = false;     // the direct network reported its start
  bool medixStarted = false;      // the mediation network reported its start
  std::shared_ptr<AdnovaAd> rewardedAd, inter, interSplash, openAd;  // loaded full-screen ads
  int32_t rewardDefaultRetry = 0, interDefaultRetry = 0, interSplashRetry = 0, openAdsRetry = 0;
  std::function<void()> MedixInitSuccess;  // run once the mediation network has started
  std::function<void()> OnSplashLoad;      // run when the opening interstitial has loaded
  std::function<void()> OnSplashComplete;  // one shot: run when the opening interstitial ends
  std::function<void()> OnInterComplete;   // one shot: the requester's next step

  // banners, medium rectangles, native advertisements
  std::shared_ptr<AdnovaBanner> bannerSmall, mrecDefault, mrecOpen, mrecEndLevel;
  bool showSmallBanner = false, showMrecDefault = false, showMrecOpen = false,
       showMrecEndLevel = false;  // wanted on screen; a view that loads obeys its flag
  int32_t smallBannerRetry = 0, mrecDefaultRetry = 0, mrecOpenRetry = 0, mrecEndLevelRetry = 0;
  bool isBannerLoaded = false;  // set by the small banner's load; gates GetBannerHeight
  Event<> _onShowSmallBanner;   // raised when the small banner appears, hides or loads
  std::shared_ptr<AdnovaNativeAd> nativeAdDefault;  // last native ad loaded without a panel
  std::shared_ptr<AdnovaNativeAd> nativeAdOpen;     // first-open or age native ad of start-up
  Ref<AdNativePanel> nativeFirstOpen;               // the first-run panel showing nativeAdOpen
  int32_t currentNativeRetry = 0, nativeOpenRetry = 0, nativeAgeRetry = 0;
  double lastRequestNativeDefault = -1e18;  // clock seconds of the last default native request

  // ---- events (every raise first checks for a subscriber) --------------------------------------
  Event<bool> OnRewardComplete;  // a rewarded advertisement ended; see ShowReward
  Event<> OnRewardLoaded;        // a rewarded advertisement became ready
  Event<> OnRewardNotReady;      // a rewarded request found no advertisement
  Event<> OnNativeLoaded;        // a native advertisement of RequestNativeAd arrived
  Event<bool> OnAppOpenLoad;     // true: an app-open wait began; false: that ad closed or failed
  Event<> OnFirstAdsLoaded;      // start-up readiness reached on the opening interstitial's path

  // ---- derived values (from the game controller's save record, defaults without one) -----------
  bool RemoveAds() const;       // the record's removeAds; false
  bool DisabledAds() const;     // not the remote ShowInter; false
  bool UseAdnovaInter() const;  // remote flags; false
  bool UseAdnovaReward() const;
  bool UseAdnovaBanner() const;
  bool UseAdnovaMrec() const;
  int CurrentLevel() const;       // 0
  int CurrentMode() const;        // 1
  float ScreenRatio() const;      // width / height
  float ScreenSafeRatio() const;  // width / safe-area height
  double Now() const;             // clock seconds of lastAdTime (the engine's wall clock)

  // ---- networks and the rewarded flow -----------------------------------------------------------
  void InitMedix(std::function<void()> onComplete);  // starts the mediation network
  void InitAdnovaAds();                       // starts the direct network, then LoadAdnovaAds
  void LoadAdnovaAds();                       // the direct network's formats, once per run
  void LoadAdnovaReward(bool reset);          // identifier waterfall on reward_android
  void LoadMedixReward();                     // asks the mediation network for a rewarded ad
  void ShowReward(const std::string& place);  // outcome later through OnRewardComplete
  bool IsRewardReady() const;                 // ShowReward would put an advertisement up now
  void SetVolumeFade(float endValue, float duration);  // master volume, unscaled time
  void MuteGameSound();                                // volume to 0 within 0.25 s, time scale 0
  void OpenGameSound();                                // volume to 1 within 1 s, time scale 1

  // ---- interstitials and pacing -----------------------------------------------------------------
  void ShowInter(const std::string& place, std::function<void()> onSuccess);  // runs it once
  bool IsDuration();                 // pacing allows one now; the first call uses the first rule
  void LoadAdnovaInter(bool reset);  // identifier waterfall on inter_android
  void LoadMedixInter();             // asks the mediation network for an interstitial
  void LoadNativeInter(std::function<void()> onSuccess);  // native panel; runs it on close
  // Start-of-level gate of the screens that start a level: an interstitial first when the remote
  // rules ask for one at this unlock level, else `start` at once.
  static void StartLevelGate(std::function<void()> start);

  // ---- opening interstitial and app-open
  // ---------------------------------------------------------
  void InitSplashInter(std::function<void()> onLoaded);    // direct start, first-run ads, splash
  void LoadInterSplash(bool reset);                        // waterfall on inter_splash_android
  void ShowInterSplash(std::function<void()> onComplete);  // runs it once, at once or at the end
  bool IsInterSplashReady() const;
  void OnAppStateChanged(bool foreground);  // background / foreground notification
  void LoadAdOpen(bool reset);              // waterfall on openad_android (after gameLoaded)
  bool OpenAdsReady() const;                // useAppOpen and a showable app-open ad
  void ShowAdnovaOpenAds();                 // shows it or reports it not ready

  // ---- banners and medium rectangles
  // -------------------------------------------------------------
  void LoadSmallBanner(bool reset);
  void ShowSmallBanner();  // on screen when allowed, at once or when loaded
  void HideSmallBanner();  // off, and stays off after a later load
  void LoadMrecDefault(bool reset);
  void LoadMrecOpen(bool reset);
  void LoadMrecEndLevel(bool reset);
  void ShowMrecDefault(RectanglePosition showPos);  // None: mrec_default_pos
  void HideMrecDefault();
  void ShowMrecOpen();
  void HideMrecOpen();
  void ShowMrecEndLevel(RectanglePosition showPos);
  void HideMrecEndLevel();
  void SetBannerPos(AdnovaBanner* view, RectanglePosition showPos, AdOffset offset);
  void LoadMedixBanner();
  void ShowMedixBanner();
  void HideMedixBanner();
  void DisplayBanner(bool active);  // the banner of the service in use
  float GetBannerHeight() const;    // small banner height in a 1080-high frame; 0 when none

  // ---- native advertisements --------------------------------------------------------------------
  void RequestNativeAd(const std::vector<std::string>& ids, AdNativePanel* panel, bool reset);
  void RequestNativeDefault(AdNativePanel* panel);
  void RequestNativeLevel(AdNativePanel* panel);
  void RequestNativeDaily(AdNativePanel* panel);
  void LoadNativeFirstOpen(bool reset);
  void LoadNativeAge(bool reset);
  void SetNativeOpen(AdNativePanel* panel);  // the first-run panel shows nativeAdOpen
  void SetNativeAds(const std::shared_ptr<AdnovaNativeAd>& ad, AdNativePanel* panel);

  // ---- revenue ----------------------------------------------------------------------------------
  void OnAdPaid(const AdValue& value);  // attribution report, revenue = micros / microValue

  // ---- hooks ------------------------------------------------------------------------------------
  void Awake() override;      // becomes Instance (a second copy destroys itself), survives loads
  void Start() override;      // run-time state, foreground/background subscription
  void OnEnable() override;   // the mediation network's events
  void OnDisable() override;  // lets go of them
  void OnDestroy() override;  // lets go of Instance; later callbacks are dropped
  ~AdsController() override;

 private:
  friend struct AdsLink;
  void Debug(const std::string& line) const;                // logPrefix + line, with logDebug
  void Post(std::function<void(AdsController&)> fn) const;  // to the main thread, if alive
  void ShowAdnovaReward();
  void ShowAdnovaInter(std::function<void()> onSuccess);
  void ShowMedixInter(std::function<void()> onSuccess);
  void RunInterComplete();   // the one-shot slot, cleared before it runs
  void RunSplashComplete();  // the one-shot slot, cleared before it runs
  void OnAdnovaStarted();    // InitSplashInter's step after the SDK's start
  void AttachRewardHandlers(const std::shared_ptr<AdnovaAd>& ad);
  void AttachInterHandlers(const std::shared_ptr<AdnovaAd>& ad);
  void AttachSplashHandlers(const std::shared_ptr<AdnovaAd>& ad);
  void AttachOpenHandlers(const std::shared_ptr<AdnovaAd>& ad);
  void AppOpenEnded();  // closed or failed to show: the next one loads, or the waiter hears no
  void AttachMedixEvents();
  struct MrecSlot;
  MrecSlot Slot(int which);  // 0 default, 1 open, 2 end of level
  void LoadMrec(int which, bool reset);
  void ShowMrec(int which, RectanglePosition showPos);
  void HideMrec(int which);
  void LoadNativeOpenList(bool age, bool reset);

  std::shared_ptr<AdsLink> link_;  // cut when this controller goes
  bool subscribedMedix_ = false;
};

// Builds the controller on its own object in the main scene, from AdsController's defaults.
AdsController* BuildAdsController(Engine& engine);
