// AdsController: the start of the direct network with the first-run advertisements, the opening
// interstitial with the start-up readiness count, and app-open advertisements.

#include <algorithm>

#include "ads/ads_controller.h"
#include "ads/ads_link.h"
#include "analytics/analytics_logger.h"
#include "game/game_controller.h"
#include "platform/sdk/ad_network_direct.h"

namespace {
// Raises on each call that finds the count at 2 or more. For a player who has answered both
// questions, OnAdnovaStarted counts 1 and the end of the opening interstitial's load counts 2,
// which raises the event. Without the answers this path adds only 1, and the rest must be counted
// elsewhere.
void RaiseFirstAdsLoaded(AdsController& c) {
  if (c.adCount >= 2 && !c.OnFirstAdsLoaded.empty()) c.OnFirstAdsLoaded.Raise();
}
}  // namespace

// ---- start and the opening interstitial
// ----------------------------------------------------------

void AdsController::InitSplashInter(std::function<void()> onLoaded) {
  OnSplashLoad = std::move(onLoaded);
  if (!adnovaNetwork) return;
  adnovaNetwork->SetiOSAppPauseOnBackground(true);
  // The SDK is configured before Initialize starts it.
  if (Mediation != AD_MEDIATION::ADNOVA) adnovaNetwork->DisableMediationInitialization();
  std::shared_ptr<AdsLink> link = link_;
  adnovaNetwork->Initialize(
      [link] { AdsLink::Post(link, [](AdsController& c) { c.OnAdnovaStarted(); }); });
}

// Picks at most one first-run ad. A player who has answered both questions needs none, so that
// part counts as ready at once. Otherwise the medium rectangle comes first if enabled, then the
// first-open native ad, or the age one when the record is past its first start. The firstStart
// read here belongs to the save record, not to the controller's pacing flag of the same name.
void AdsController::OnAdnovaStarted() {
  adnovaStarted = true;
  const PlayerModel* player =
      GameController::Instance ? &GameController::Instance->_player : nullptr;
  bool answered = player && player->chooseLang && player->chooseAge;
  if (answered) {
    ++adCount;
  } else if (useMrecOpen) {
    LoadMrecOpen(true);
  } else if (!player || player->firstStart) {
    LoadNativeFirstOpen(true);
  } else {
    LoadNativeAge(true);
  }
  // LoadInterSplash takes over the remaining start-up work, loading the other formats and
  // counting; without it, both happen here.
  if (UseAdnovaInter()) {
    LoadInterSplash(true);
    return;
  }
  LoadAdnovaAds();
  ++adCount;
  RaiseFirstAdsLoaded(*this);
}

// Once a network exists, each way the load can end adds one to adCount: no identifiers, the last
// identifier failed, or an ad arrived. A failure with identifiers left adds nothing. With two
// identifiers, the first failure only moves the index to 1, and the second one counts.
void AdsController::LoadInterSplash(bool reset) {
  if (!adnovaNetwork) return;
  if (inter_splash_android.empty()) {
    // Nothing to load counts as the list run out, so the start-up does not wait for it.
    Debug("no opening interstitial identifiers");
    ++adCount;
    LoadAdnovaAds();
    RaiseFirstAdsLoaded(*this);
    return;
  }
  if (reset) interSplashRetry = 0;
  interSplashRetry = std::clamp<int32_t>(interSplashRetry, 0, inter_splash_android.size() - 1);
  if (interSplash) {
    interSplash->Destroy();
    interSplash.reset();
  }
  AnalyticsLogger::InterCall(adnova);
  std::shared_ptr<AdsLink> link = link_;
  adnovaNetwork->LoadInterstitial(
      AdsTrim(inter_splash_android[interSplashRetry]),
      [link](std::shared_ptr<AdnovaAd> ad, std::optional<AdError> error) {
        AdsLink::Post(link, [ad, error](AdsController& c) {
          if (error) {
            AnalyticsLogger::InterCallFail(adnova, error->code);
            if (c.interSplashRetry < static_cast<int32_t>(c.inter_splash_android.size()) - 1) {
              ++c.interSplashRetry;
              c.LoadInterSplash(false);
              return;
            }
            ++c.adCount;
            // The other formats are requested only now, so the opening interstitial's requests go
            // out ahead of them.
            c.LoadAdnovaAds();
            RaiseFirstAdsLoaded(c);
            return;
          }
          AnalyticsLogger::InterReady(adnova);
          c.interSplash = ad;
          c.AttachSplashHandlers(ad);
          c.LoadAdnovaAds();
          // Runs after the ad is stored and its handlers are attached, so a callback that calls
          // ShowInterSplash straight away finds both.
          if (c.OnSplashLoad) c.OnSplashLoad();
          ++c.adCount;
          RaiseFirstAdsLoaded(c);
        });
      });
}

void AdsController::AttachSplashHandlers(const std::shared_ptr<AdnovaAd>& ad) {
  std::shared_ptr<AdsLink> link = link_;
  auto on = [link](std::function<void(AdsController&)> fn) {
    return [link, fn] { AdsLink::Post(link, fn); };
  };
  AdnovaAdHandlers h;
  h.opened = on([](AdsController& c) {
    AnalyticsLogger::InterShow(adnova, inter_splash, c.CurrentLevel(), c.CurrentMode());
    c.MuteGameSound();
  });
  // The flag is cleared before the next step runs, so that step does not see an ad as still up.
  // Unlike the ordinary interstitial, nothing is reloaded and lastAdTime is left alone, so this
  // close does not restart the pacing.
  h.closed = on([](AdsController& c) {
    AnalyticsLogger::InterShowSuccess(adnova, inter_splash, c.CurrentLevel(), c.CurrentMode());
    c.OpenGameSound();
    c.isShowingAds = false;
    c.RunSplashComplete();
  });
  h.showFailed = [link](const AdError& err) {
    AdsLink::Post(link, [err](AdsController& c) {
      AnalyticsLogger::InterShowFail(adnova, inter_splash, c.CurrentLevel(), c.CurrentMode(),
                                     err.code);
      c.OpenGameSound();
      c.isShowingAds = false;
      c.RunSplashComplete();  // the start-up goes on
    });
  };
  h.paid = [link](const AdValue& v) {
    AdsLink::Post(link, [v](AdsController& c) { c.OnAdPaid(v); });
  };
  ad->SetHandlers(std::move(h));
}

void AdsController::RunSplashComplete() {
  // Cleared before it runs: a show failure followed by a close runs the next step once.
  std::function<void()> fn = std::move(OnSplashComplete);
  OnSplashComplete = nullptr;
  if (fn) fn();
}

// An ad that is missing, expired or not allowed does not hold up the start-up: onComplete then
// runs before this method returns. Otherwise it waits in the slot, filled before the show, until
// the close or failure handler runs it.
void AdsController::ShowInterSplash(std::function<void()> onComplete) {
  if (!DisabledAds() && UseAdnovaInter() && IsInterSplashReady()) {
    OnSplashComplete = std::move(onComplete);
    // Marked as up, so that a return to the app meanwhile does not put an app-open ad over it.
    isShowingAds = true;
    interSplash->Show();
    return;
  }
  if (onComplete) onComplete();
}

bool AdsController::IsInterSplashReady() const {
  return interSplash && interSplash->CanShowAd();
}

// ---- app-open advertisements
// ---------------------------------------------------------------------

void AdsController::OnAppStateChanged(bool foreground) {
  if (!foreground) return;
  // Without preloading, a wait already under way blocks a second one; with preloading loadOpenAd
  // is ignored. A full-screen ad that is already up blocks both ways.
  if (RemoveAds() || DisabledAds() || (loadOpenAd && !preloadAdOpen) || isShowingAppOpen ||
      isShowingAds || !useAppOpen)
    return;
  if (preloadAdOpen) {
    ShowAdnovaOpenAds();
    return;
  }
  // Set before the load, because LoadAdOpen clears it again on the spot when it cannot start.
  loadOpenAd = true;
  if (!OnAppOpenLoad.empty()) OnAppOpenLoad.Raise(true);
  LoadAdOpen(true);
}

// Only fetches and stores the ad; putting it on screen is left to ShowAdnovaOpenAds. Failures walk
// through the identifiers one by one, and loadOpenAd is dropped when the last one fails.
void AdsController::LoadAdOpen(bool reset) {
  if (!gameLoaded) {
    loadOpenAd = false;
    return;
  }
  if (!adnovaNetwork || openad_android.empty()) {
    Debug("no app-open identifiers");
    loadOpenAd = false;
    return;
  }
  if (reset) openAdsRetry = 0;
  openAdsRetry = std::clamp<int32_t>(openAdsRetry, 0, openad_android.size() - 1);
  // From here until a load succeeds openAd is empty, so OpenAdsReady answers false.
  if (openAd) {
    openAd->Destroy();
    openAd.reset();
  }
  AnalyticsLogger::OpenadsCall();
  std::shared_ptr<AdsLink> link = link_;
  adnovaNetwork->LoadAppOpen(
      AdsTrim(openad_android[openAdsRetry]),
      [link](std::shared_ptr<AdnovaAd> ad, std::optional<AdError> error) {
        AdsLink::Post(link, [ad, error](AdsController& c) {
          if (error) {
            AnalyticsLogger::OpenadsFail(error->code);
            if (c.openAdsRetry < static_cast<int32_t>(c.openad_android.size()) - 1) {
              ++c.openAdsRetry;
              c.LoadAdOpen(false);
            } else {
              c.loadOpenAd = false;
            }
            return;
          }
          AnalyticsLogger::OpenadsReady();
          c.openAd = ad;
          c.AttachOpenHandlers(ad);
        });
      });
}

// The used ad is let go and the flag cleared first, so the new load or the event's subscribers
// find no ad up. With preloading the event is not raised, since OnAppStateChanged did not announce
// a wait in that mode either.
void AdsController::AppOpenEnded() {
  openAd.reset();
  isShowingAppOpen = false;
  if (preloadAdOpen) {
    LoadAdOpen(true);
  } else if (!OnAppOpenLoad.empty()) {
    OnAppOpenLoad.Raise(false);
  }
}

void AdsController::AttachOpenHandlers(const std::shared_ptr<AdnovaAd>& ad) {
  std::shared_ptr<AdsLink> link = link_;
  auto on = [link](std::function<void(AdsController&)> fn) {
    return [link, fn] { AdsLink::Post(link, fn); };
  };
  AdnovaAdHandlers h;
  // isShowingAppOpen follows the network's opened report, not the call to Show.
  h.opened = on([](AdsController& c) {
    c.isShowingAppOpen = true;
    AnalyticsLogger::OpenadsShowSuccess();
  });
  h.closed = on([](AdsController& c) { c.AppOpenEnded(); });
  h.showFailed = [link](const AdError& err) {
    AdsLink::Post(link, [err](AdsController& c) {
      AnalyticsLogger::OpenadsShowFail(err.code);
      c.AppOpenEnded();
    });
  };
  h.paid = [link](const AdValue& v) {
    AdsLink::Post(link, [v](AdsController& c) { c.OnAdPaid(v); });
  };
  ad->SetHandlers(std::move(h));
}

bool AdsController::OpenAdsReady() const {
  return useAppOpen && openAd && openAd->CanShowAd();
}

// The request is logged before readiness is known, so analytics sees it even when it ends as not
// ready. A replacement is loaded from here only in preload mode. useAppOpen is not tested here;
// OnAppStateChanged has done so.
void AdsController::ShowAdnovaOpenAds() {
  AnalyticsLogger::OpenadsShow();
  if (openAd && openAd->CanShowAd()) {
    openAd->Show();
    return;
  }
  AnalyticsLogger::OpenadsNotReady();
  if (preloadAdOpen) LoadAdOpen(true);
}
