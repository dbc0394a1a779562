/*
 * Starts both ad networks, brings their events to the main thread and runs a rewarded
 * advertisement from request to payout. Network callbacks hold the shared AdsLink and not the
 * controller: AdsLink::Post queues their work, and OnDestroy empties the link so that late work is
 * dropped. The direct network's start leads to LoadAdnovaAds, the mediation network's to its
 * interstitial and perhaps its banner. ShowReward picks the network, while isShowingAds and
 * currentPlacement carry the state of a showing over to the handlers. Awake has to create the link
 * before a network is started or handlers are attached.
 */
#include "ads/ads_controller.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "ads/ad_native_panel.h"
#include "ads/ads_link.h"
#include "ads/ads_toast.h"
#include "ads/consent_controller.h"
#include "analytics/analytics_logger.h"
#include "analytics/services.h"
#include "game/game_controller.h"
#include "platform/app/application.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/sdk/ad_network_direct.h"
#include "platform/sdk/ad_network_mediation.h"
#include "platform/sdk/attribution_service.h"

// ---- the link the networks' callbacks go through ----------------------------------------------

void AdsLink::Post(const std::shared_ptr<AdsLink>& link, std::function<void(AdsController&)> fn) {
  // May be called from a network's own thread. The lock keeps OnDestroy from clearing main between
  // the test and the use of it.
  std::lock_guard lock(link->mutex);
  if (!link->main) return;
  // The queued task holds the link itself, so the link still exists if the controller is destroyed
  // before the task runs. That is also why self is tested again inside.
  link->main->Post([link, fn = std::move(fn)] {
    AdsController* self = link->self;  // main thread: written only here and in OnDestroy
    if (self) fn(*self);
  });
}

void AdsController::Post(std::function<void(AdsController&)> fn) const {
  AdsLink::Post(link_, std::move(fn));
}

// Cuts blanks, tabs and line ends from both ends, and leaves those in the middle. For " ab " b is
// 1 and e is 2, so two characters are kept. A string of nothing but such characters comes back
// empty.
std::string AdsTrim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// ---- settings
// ------------------------------------------------------------------------------------

void AdsController::ApplySettings(const AdsSettings& s) {
  // Replaces the settings without touching the retry indexes or what is already loaded. An index
  // that no longer fits its new list is brought back into range by the next load.
  Mediation = s.mediation;
  logDebug = s.logDebug;
  medixAppKey = s.medixAppKey;
  reward_android = s.reward;
  inter_android = s.inter;
  inter_splash_android = s.interSplash;
  openad_android = s.open;
  small_banner_android = s.smallBanner;
  mrec_default_android = s.mrecDefault;
  mrec_open_android = s.mrecOpen;
  mrec_end_level_android = s.mrecEndLevel;
  native_open_android = s.nativeOpen;
  native_age_android = s.nativeAge;
  native_default_android = s.nativeDefault;
  native_level_android = s.nativeLevel;
  native_daily_android = s.nativeDaily;
  native_inter_android = s.nativeInter;
  adaptiveBanner = s.adaptiveBanner;
  small_banner_pos = s.smallBannerPos;
  banner_pos = s.bannerPos;
  mrec_default_pos = s.mrecDefaultPos;
  mrec_open_pos = s.mrecOpenPos;
  mrec_end_level_pos = s.mrecEndLevelPos;
  mrec_default_offset = s.mrecDefaultOffset;
  mrec_open_offset = s.mrecOpenOffset;
  mrec_end_level_offset = s.mrecEndLevelOffset;
  useMrecOpen = s.useMrecOpen;
  useAppOpen = s.useAppOpen;
  preloadAdOpen = s.preloadAdOpen;
  UseNativeInter = s.useNativeInter;
}

// Creates the controller's object and gives it the settings and networks registered as defaults.
// Either network may be null, in which case the methods that use it return early or take their
// not-ready path.
AdsController* BuildAdsController(Engine& engine) {
  GameObject* obj = engine.CreateObject("AdsController");
  AdsController* ads = obj->AddComponent<AdsController>();
  // Without default settings, the members keep the values they were constructed with.
  if (AdsController::defaultSettings) ads->ApplySettings(*AdsController::defaultSettings);
  ads->adnovaNetwork = AdsController::defaultAdnova;
  ads->medixNetwork = AdsController::defaultMedix;
  // Holds the engine by reference, so the engine has to outlive the controller.
  ads->NativeInter = [&engine](GameObject* parent) {
    return BuildNativeInterPanel(engine, parent);
  };
  return ads;
}

// ---- derived values
// ------------------------------------------------------------------------------

namespace {
// Null until the GameController exists. The functions below look it up on each call, so they
// follow the current player record and need no update when it changes.
const PlayerModel* Record() {
  return GameController::Instance ? &GameController::Instance->_player : nullptr;
}
}  // namespace

bool AdsController::RemoveAds() const {
  return Record() && Record()->removeAds;
}
// The ShowInter switch governs banners too, through ShowSmallBanner and DisplayBanner. Without a
// record advertisements count as not disabled.
bool AdsController::DisabledAds() const {
  return Record() && !Record()->remoteConfig.ShowInter;
}
// This and the three switches after it are false without a record, so the direct network is used
// for these formats only once the record asks for it.
bool AdsController::UseAdnovaInter() const {
  return Record() && Record()->remoteConfig.UseAdnovaInter;
}
bool AdsController::UseAdnovaReward() const {
  return Record() && Record()->remoteConfig.UseAdnovaReward;
}
bool AdsController::UseAdnovaBanner() const {
  return Record() && Record()->remoteConfig.UseAdnovaBanner;
}
bool AdsController::UseAdnovaMrec() const {
  return Record() && Record()->remoteConfig.UseAdnovaMrec;
}
int AdsController::CurrentLevel() const {
  return Record() ? Record()->currentLevel : 0;
}
// Mode 1 stands in while there is no record, whereas the level falls back to 0.
int AdsController::CurrentMode() const {
  return Record() ? Record()->currentMode : 1;
}
// The cast comes before the division, which would otherwise drop the fraction: 1920 x 1080 gives
// about 1.78 and not 1. A screen without height gives 1.
float AdsController::ScreenRatio() const {
  const Application& app = const_cast<AdsController*>(this)->engine().application();
  return app.screenHeight > 0 ? static_cast<float>(app.screenWidth) / app.screenHeight : 1;
}
// Sets the full screen width against the safe height: 1920 over 1000 gives 1.92.
float AdsController::ScreenSafeRatio() const {
  const Application& app = const_cast<AdsController*>(this)->engine().application();
  return app.safeArea.height > 0 ? app.screenWidth / app.safeArea.height : 1;
}

// ---- hooks
// ---------------------------------------------------------------------------------------

void AdsController::Awake() {
  // A second controller destroys its own object and leaves before it has a link. For that reason
  // the other hooks test Instance, and the clean-up code tests link_.
  if (Instance && Instance != this) {
    engine().Destroy(&gameObject());
    return;
  }
  Instance = this;
  engine().DontDestroyOnLoad(&gameObject());
  // Made here because both OnEnable and the loading methods copy it into their handlers.
  link_ = std::make_shared<AdsLink>();
  link_->self = this;
  link_->main = &engine().mainThread();
}

void AdsController::Start() {
  if (Instance != this) return;
  loadAllAds = false;
  adCount = 0;
  gameLoaded = false;
  firstStart = true;
  isShowingAds = false;
  // Counts the start as the moment of the last advertisement, so that time measured from it does
  // not begin at zero.
  lastAdTime = Now();
  // The application has one notification slot; the one already there keeps being called.
  Application& app = engine().application();
  std::function<void(bool)> previous = app.onPause;
  // The hook stays in the application after the controller has gone. The weak pointer then finds
  // no link, or a link whose self is null, and just the earlier hook is called.
  std::weak_ptr<AdsLink> weak = link_;
  app.onPause = [previous, weak](bool paused) {
    if (previous) previous(paused);
    auto link = weak.lock();
    // The application reports being paused, while OnAppStateChanged takes the opposite, so false
    // here becomes true there.
    if (link && link->self) link->self->OnAppStateChanged(!paused);
  };
}

void AdsController::OnEnable() {
  // A duplicate on its way out has no link to give to handlers.
  if (Instance != this) return;
  AttachMedixEvents();
}

void AdsController::OnDisable() {
  // The flag makes sure that a controller clears only what it attached itself; a duplicate that is
  // switched off leaves the live controller's events in place.
  if (subscribedMedix_ && medixNetwork) medixNetwork->ClearEvents();
  subscribedMedix_ = false;
}

void AdsController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
  if (subscribedMedix_ && medixNetwork) medixNetwork->ClearEvents();
  subscribedMedix_ = false;
  if (link_) {
    // Waits for a Post that is under way on another thread. Later ones find main null and return,
    // and tasks already queued find self null and do nothing.
    std::lock_guard lock(link_->mutex);
    link_->self = nullptr;
    link_->main = nullptr;
  }
}

// Repeats part of OnDestroy for a controller that is deleted without that hook having run. Doing
// it twice changes nothing.
AdsController::~AdsController() {
  if (Instance == this) Instance = nullptr;
  if (link_) {
    std::lock_guard lock(link_->mutex);
    link_->self = nullptr;
    link_->main = nullptr;
  }
}

// Seconds since the clock's epoch, as a double so that fractions are kept. It follows the engine's
// UTC time, so differences between two calls are in seconds.
double AdsController::Now() const {
  auto t = const_cast<AdsController*>(this)->engine().UtcNow().time_since_epoch();
  return std::chrono::duration<double>(t).count();
}

void AdsController::Debug(const std::string& line) const {
  if (logDebug) spdlog::info("{}{}", logPrefix, line);
}

// ---- the mediation network
// -----------------------------------------------------------------------

void AdsController::InitMedix(std::function<void()> onComplete) {
  // Stored before Init, because the completion event looks for it. If one of the tests below ends
  // the call, it stays stored and this call does not lead to it being run.
  MedixInitSuccess = std::move(onComplete);
  if (!medixNetwork) return;  // no settings asset: the network is not there
  if (AdsTrim(medixAppKey).empty()) {
    Debug("the mediation network cannot start without an app key");
    return;
  }
  medixNetwork->Init(AdsTrim(medixAppKey));
}

void AdsController::AttachMedixEvents() {
  if (!medixNetwork) return;
  std::shared_ptr<AdsLink> link = link_;
  // Wraps a handler without arguments so that it runs on the main thread. Events that bring data
  // have their own lambdas, which copy the data, since a reference may not last until the task
  // runs.
  auto on = [link](std::function<void(AdsController&)> fn) {
    return [link, fn] { AdsLink::Post(link, fn); };
  };
  MedixEvents e;
  e.sdkInitializationCompleted = on([](AdsController& c) {
    c.medixStarted = true;
    AnalyticsLogger::InitMedixSuccess();
    // The caller's callback runs before the first loads, so whatever it changes is already in
    // effect for them.
    if (c.MedixInitSuccess) c.MedixInitSuccess();
    c.LoadMedixInter();
    // Left out when the direct network supplies the banner, which is the same test DisplayBanner
    // makes.
    if (!c.UseAdnovaBanner()) c.LoadMedixBanner();
  });
  e.impressionSuccess = [link](const MedixImpressionData& d) {
    AdsLink::Post(link, [d](AdsController&) {
      AnalyticsLogger::OnImpressAds(AdImpression{d.adUnit, d.adNetwork, d.instanceName, d.revenue});
    });
  };
  // rewarded
  e.rewardedAvailable = on([](AdsController& c) {
    AnalyticsLogger::RewardReady(medixnet);
    if (!c.OnRewardLoaded.empty()) c.OnRewardLoaded.Raise();
  });
  e.rewardedUnavailable = on([](AdsController&) { AnalyticsLogger::RewardCallFail(medixnet, -1); });
  e.rewardedOpened = on([](AdsController& c) {
    AnalyticsLogger::RewardShowSuccess(medixnet, c.currentPlacement, c.CurrentLevel(),
                                       c.CurrentMode());
    // A showing starts with no reward earned. The granted event sets the flag and the closed event
    // reports it, so a video left early reports false.
    c.grantReward = false;
    c.MuteGameSound();
  });
  e.rewardedGranted = [link](const std::string& placement) {
    AdsLink::Post(link, [placement](AdsController& c) {
      // A grant that names no placement is not counted as a reward.
      if (!placement.empty()) c.grantReward = true;
    });
  };
  e.rewardedClosed = on([](AdsController& c) {
    // Copied and cleared, and isShowingAds reset, before the listeners run. A listener may call
    // ShowReward at once, and clearing these afterwards would wipe out the state of that new
    // showing.
    bool granted = c.grantReward;
    c.grantReward = false;
    c.OpenGameSound();
    c.isShowingAds = false;
    if (!c.OnRewardComplete.empty()) c.OnRewardComplete.Raise(granted);
  });
  e.rewardedShowFailed = [link](const AdError& err) {
    AdsLink::Post(link, [err](AdsController& c) {
      c.grantReward = false;
      c.isShowingAds = false;  // nothing is on screen any more
      AnalyticsLogger::RewardShowFail(medixnet, c.currentPlacement, c.CurrentLevel(),
                                      c.CurrentMode(), err.code);
    });
  };
  // interstitial
  e.interReady = on([](AdsController&) { AnalyticsLogger::InterReady(medixnet); });
  e.interLoadFailed = [link](const AdError& err) {
    AdsLink::Post(link,
                  [err](AdsController&) { AnalyticsLogger::InterCallFail(medixnet, err.code); });
  };
  e.interOpened = on([](AdsController& c) { c.MuteGameSound(); });
  e.interShowSucceeded = on([](AdsController& c) {
    AnalyticsLogger::InterShowSuccess(medixnet, c.currentPlacement, c.CurrentLevel(),
                                      c.CurrentMode());
  });
  e.interShowFailed = [link](const AdError& err) {
    AdsLink::Post(link, [err](AdsController& c) {
      c.isShowingAds = false;  // nothing is on screen any more
      AnalyticsLogger::InterShowFail(medixnet, c.currentPlacement, c.CurrentLevel(),
                                     c.CurrentMode(), err.code);
    });
  };
  e.interClosed = on([](AdsController& c) {
    // The time is taken at closing, so the time spent watching does not count towards the gap
    // since the last advertisement.
    c.lastAdTime = c.Now();
    c.RunInterComplete();
    c.LoadMedixInter();
    c.OpenGameSound();
    c.isShowingAds = false;
  });
  // banner
  e.bannerLoaded = on([](AdsController&) { AnalyticsLogger::BannerReady(medixnet); });
  e.bannerLoadFailed = [link](const AdError& err) {
    AdsLink::Post(link,
                  [err](AdsController&) { AnalyticsLogger::BannerCallFail(medixnet, err.code); });
  };
  medixNetwork->SetEvents(std::move(e));
  // From here on OnDisable and OnDestroy know there are events to clear.
  subscribedMedix_ = true;
}

void AdsController::LoadMedixReward() {
  // The network also keeps one loaded by itself; this only asks when none is there or loading.
  if (medixNetwork) medixNetwork->LoadRewardedVideo();
}

// ---- the direct network
// --------------------------------------------------------------------------

void AdsController::InitAdnovaAds() {
  if (!adnovaNetwork) return;
  adnovaNetwork->SetiOSAppPauseOnBackground(true);
  // Has to come before Initialize to have a say in it. It is left out when the direct network is
  // itself the chosen mediation.
  if (Mediation != AD_MEDIATION::ADNOVA) adnovaNetwork->DisableMediationInitialization();
  std::shared_ptr<AdsLink> link = link_;
  adnovaNetwork->Initialize([link] {
    // Loading starts from the completion callback and not right after Initialize, so no request
    // goes out before the network is up.
    AdsLink::Post(link, [](AdsController& c) {
      c.adnovaStarted = true;
      c.LoadAdnovaAds();
    });
  });
}

void AdsController::LoadAdnovaAds() {
  // The first loads happen once, even if completion is reported again. The switches are read at
  // that moment, so a format skipped here is not picked up by another call.
  if (loadAllAds) return;
  loadAllAds = true;
  if (useAppOpen && preloadAdOpen) LoadAdOpen(true);
  if (UseAdnovaInter()) LoadAdnovaInter(true);
  if (UseAdnovaReward()) LoadAdnovaReward(true);
  if (UseAdnovaMrec()) LoadMrecDefault(true);
  if (UseAdnovaBanner()) LoadSmallBanner(true);
}

// Loads one identifier from the list and, on failure, goes on to the next with reset false, the
// same way the banners do.
void AdsController::LoadAdnovaReward(bool reset) {
  if (!adnovaNetwork) return;
  if (reward_android.empty()) {
    Debug("no rewarded identifiers");
    return;
  }
  if (reset) rewardDefaultRetry = 0;
  // With two identifiers the index stays between 0 and 1. The empty list was turned away above,
  // where size() - 1 would have wrapped round.
  rewardDefaultRetry = std::clamp<int32_t>(rewardDefaultRetry, 0, reward_android.size() - 1);
  // The old advertisement goes before the new one is requested, so until the answer comes
  // IsRewardReady finds nothing on the direct side.
  if (rewardedAd) {
    rewardedAd->Destroy();
    rewardedAd.reset();
  }
  AnalyticsLogger::RewardCall(adnova);
  std::shared_ptr<AdsLink> link = link_;
  adnovaNetwork->LoadRewarded(
      AdsTrim(reward_android[rewardDefaultRetry]),
      [link](std::shared_ptr<AdnovaAd> ad, std::optional<AdError> error) {
        AdsLink::Post(link, [ad, error](AdsController& c) {
          if (error) {
            AnalyticsLogger::RewardCallFail(adnova, error->code);
            // With two identifiers, a failure at index 0 asks for the one at 1; a failure at 1
            // ends the attempt until a load with reset true.
            if (c.rewardDefaultRetry < static_cast<int32_t>(c.reward_android.size()) - 1) {
              ++c.rewardDefaultRetry;
              c.LoadAdnovaReward(false);
            }
            return;
          }
          if (!c.OnRewardLoaded.empty()) c.OnRewardLoaded.Raise();
          AnalyticsLogger::RewardReady(adnova);
          c.rewardedAd = ad;
          c.AttachRewardHandlers(ad);
        });
      });
}

// Covers opening, closing, failure and revenue. The payout is not among them: it comes through the
// callback that ShowAdnovaReward passes to Show.
void AdsController::AttachRewardHandlers(const std::shared_ptr<AdnovaAd>& ad) {
  std::shared_ptr<AdsLink> link = link_;
  auto on = [link](std::function<void(AdsController&)> fn) {
    return [link, fn] { AdsLink::Post(link, fn); };
  };
  AdnovaAdHandlers h;
  h.opened = on([](AdsController& c) {
    AnalyticsLogger::RewardShowSuccess(adnova, c.currentPlacement, c.CurrentLevel(),
                                       c.CurrentMode());
    c.MuteGameSound();
  });
  h.closed = on([](AdsController& c) {
    c.isShowingAds = false;
    // An advertisement that has been shown is replaced at once, starting again from the first
    // identifier, so that the next request may find one ready.
    c.LoadAdnovaReward(true);
    c.OpenGameSound();
  });
  h.showFailed = [link](const AdError& err) {
    AdsLink::Post(link, [err](AdsController& c) {
      AnalyticsLogger::RewardShowFail(adnova, c.currentPlacement, c.CurrentLevel(), c.CurrentMode(),
                                      err.code);
      c.isShowingAds = false;  // nothing is on screen any more
      c.LoadAdnovaReward(true);
      // Restores sound and time scale even when the showing failed before the opened handler had
      // muted anything; setting them to normal twice has no further effect.
      c.OpenGameSound();
    });
  };
  h.paid = [link](const AdValue& v) {
    AdsLink::Post(link, [v](AdsController& c) { c.OnAdPaid(v); });
  };
  ad->SetHandlers(std::move(h));
}

// ---- the rewarded flow
// ---------------------------------------------------------------------------

void AdsController::ShowReward(const std::string& place) {
  // Kept in a member because the handlers that report to analytics run later and need to know the
  // placement.
  currentPlacement = place;
  // Without a consent controller the request goes ahead. With one that refuses, the player sees a
  // message, and neither the completed nor the not-ready event is raised.
  if (ConsentController::Instance && !ConsentController::Instance->CanRequestAds()) {
    ShowToast(engine(), "Ads not available!", 2);
    return;
  }
  if (Mediation == AD_MEDIATION::ADNOVA) {
    ShowAdnovaReward();
  } else if (Mediation == AD_MEDIATION::MEDIX) {
    AnalyticsLogger::RewardShow(medixnet, currentPlacement, CurrentLevel(), CurrentMode());
    if (medixNetwork && medixNetwork->IsRewardedVideoAvailable()) {
      isShowingAds = true;
      // Removes a grant left over from an earlier showing, which would otherwise pay for this one.
      grantReward = false;
      medixNetwork->ShowRewardedVideo(currentPlacement);
      return;
    }
    AnalyticsLogger::RewardShowNotReady(medixnet, currentPlacement, CurrentLevel(), CurrentMode());
    // The direct network steps in when mediation has nothing and the switch allows it.
    // ShowAdnovaReward raises OnRewardNotReady itself, so raising it here as well would tell
    // listeners twice.
    if (UseAdnovaReward()) {
      ShowAdnovaReward();
    } else if (!OnRewardNotReady.empty()) {
      OnRewardNotReady.Raise();
    }
  }
}

void AdsController::ShowAdnovaReward() {
  AnalyticsLogger::RewardShow(adnova, currentPlacement, CurrentLevel(), CurrentMode());
  if (rewardedAd && rewardedAd->CanShowAd()) {
    isShowingAds = true;
    // One payment per request, whatever the SDK reports afterwards.
    auto paid = std::make_shared<bool>(false);
    std::shared_ptr<AdsLink> link = link_;
    // The flag is shared through a pointer, because each call of this callback queues its own
    // task; a plain bool would be copied into each of them and would not stop a second payout. It
    // is read and written on the main thread, so it needs no lock.
    rewardedAd->Show([link, paid](const AdReward&) {
      AdsLink::Post(link, [paid](AdsController& c) {
        if (*paid) return;
        *paid = true;
        if (!c.OnRewardComplete.empty()) c.OnRewardComplete.Raise(true);
      });
    });
    return;
  }
  AnalyticsLogger::RewardShowNotReady(adnova, currentPlacement, CurrentLevel(), CurrentMode());
  // Nothing can be shown now, so a new load is started for the next attempt before the listeners
  // are told.
  LoadAdnovaReward(true);
  if (!OnRewardNotReady.empty()) OnRewardNotReady.Raise();
}

// Follows the choice ShowReward makes: under MEDIX the direct network counts only if its switch is
// on. Consent is not looked at, so true does not promise that ShowReward will show something.
bool AdsController::IsRewardReady() const {
  bool direct = rewardedAd && rewardedAd->CanShowAd();
  if (Mediation == AD_MEDIATION::ADNOVA) return direct;
  if (Mediation == AD_MEDIATION::MEDIX)
    return (medixNetwork && medixNetwork->IsRewardedVideoAvailable()) ||
           (UseAdnovaReward() && direct);
  return false;
}

// ---- muting
// --------------------------------------------------------------------------------------

void AdsController::SetVolumeFade(float endValue, float duration) {
  // The mixer's fade completes a running one first and runs on unscaled time.
  Audio(engine()).FadeVolume(endValue, duration);
}

// Stops the game as well as the sound. The fade still finishes at time scale 0, because it runs on
// unscaled time.
void AdsController::MuteGameSound() {
  SetVolumeFade(0, 0.25f);
  engine().time().timeScale = 0;
}

// Brings sound and game time back to 1, not to what they were before, so a slowed or paused game
// resumes at normal speed.
void AdsController::OpenGameSound() {
  SetVolumeFade(1, 1);
  engine().time().timeScale = 1;
}

// ---- revenue
// -------------------------------------------------------------------------------------

void AdsController::OnAdPaid(const AdValue& value) {
  Debug("paid " + std::to_string(value.valueMicros) + " " + value.currencyCode);
  // Without an attribution service, the payment leaves just the debug line.
  AttributionService* attribution = Services::current ? Services::current->attribution : nullptr;
  if (!attribution) return;
  AdRevenueReport report;
  report.source = adnova;
  report.networkType = AdRevenueNetworkType::Adnova;
  // The amount comes in small whole units: with microValue at 1000000, a value of 2500 is 0.0025
  // of the currency. The cast keeps the fraction, and a microValue of zero or less gives 0 instead
  // of a bad division.
  report.revenue = microValue > 0 ? static_cast<double>(value.valueMicros) / microValue : 0;
  report.currency = value.currencyCode;
  attribution->LogAdRevenue(report);
}
