// AdsController: the interstitial decision, its pacing, the fall-backs between the networks and
// to a native panel, and the start-of-level gate.

#include <algorithm>

#include "ads/ad_native_panel.h"
#include "ads/ads_controller.h"
#include "ads/ads_link.h"
#include "analytics/analytics_logger.h"
#include "game/game_controller.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/sdk/ad_network_direct.h"
#include "platform/sdk/ad_network_mediation.h"

// Puts the request through its gates in order: ads removed, ads switched off remotely, then
// pacing. A request stopped by either of the first two does not reach IsDuration, so it does not
// use up the special first pacing check. currentPlacement is set before the gates because the show
// methods and the handlers that report later read it instead of taking it as an argument.
void AdsController::ShowInter(const std::string& place, std::function<void()> onSuccess) {
  currentPlacement = place;
  // Holds onSuccess by reference, so it must not be called once onSuccess has been moved from.
  // Each branch below either calls next or hands onSuccess on, then returns, which keeps the
  // promise of running the step once.
  auto next = [&onSuccess] {
    if (onSuccess) onSuccess();
  };
  if (RemoveAds()) {
    Debug("Game controller not establish or removed ads");
    next();
    return;
  }
  if (DisabledAds()) {
    Debug("Remote config not show interstitial");
    next();
    return;
  }
  if (!IsDuration()) {
    Debug("Time less than duration config");
    next();
    return;
  }
  switch (Mediation) {
    case AD_MEDIATION::ADNOVA:
      ShowAdnovaInter(std::move(onSuccess));
      return;
    case AD_MEDIATION::MEDIX:
      AnalyticsLogger::InterShow(medixnet, place, CurrentLevel(), CurrentMode());
      if (medixNetwork && medixNetwork->IsInterstitialReady()) {
        ShowMedixInter(std::move(onSuccess));
        return;
      }
      // Mediation has nothing ready: a load is requested for a later request, and this one may
      // still be served by the direct network. In that case analytics gets a show request for both
      // networks.
      AnalyticsLogger::InterShowNotReady(medixnet, place, CurrentLevel(), CurrentMode());
      LoadMedixInter();
      if (UseAdnovaInter()) {
        ShowAdnovaInter(std::move(onSuccess));
      } else {
        Debug("Don't have interstitial, don't use adnova inter");
        next();
      }
      return;
    case AD_MEDIATION::NONE:
    case AD_MEDIATION::VEXA:
      next();
      return;
  }
  // Reached only when Mediation holds a value without a case above; the requester still goes on.
  next();
}

// Asking changes state: the first call clears firstStart whatever the answer. With TimeFirstInter
// 1 and lastAdTime 100, a first call at 100.5 compares 0.5 with 1 and refuses, and the next call
// is already measured against DurationBetweenAds. The comparison is strict, so a gap exactly equal
// to the threshold is refused too.
bool AdsController::IsDuration() {
  float threshold;
  const PlayerModel* record =
      GameController::Instance ? &GameController::Instance->_player : nullptr;
  if (firstStart) {
    firstStart = false;
    threshold = record ? record->remoteConfig.TimeFirstInter : 1;
  } else {
    threshold = record ? record->remoteConfig.DurationBetweenAds : defaultDuration;
  }
  return Now() - lastAdTime > threshold;
}

void AdsController::RunInterComplete() {
  // Cleared before it runs: a second close report, or a show failure followed by a close, finds
  // the slot empty and cannot run the requester's next step twice.
  std::function<void()> fn = std::move(OnInterComplete);
  OnInterComplete = nullptr;
  if (fn) fn();
}

// When no ad can be shown, a fresh load starts from the first identifier for a later request, and
// this request ends in the native panel or goes on at once.
void AdsController::ShowAdnovaInter(std::function<void()> onSuccess) {
  AnalyticsLogger::InterShow(adnova, currentPlacement, CurrentLevel(), CurrentMode());
  if (inter && inter->CanShowAd()) {
    isShowingAds = true;
    OnInterComplete = std::move(onSuccess);  // before the show, so no report can miss it
    inter->Show();
    return;
  }
  AnalyticsLogger::InterShowNotReady(adnova, currentPlacement, CurrentLevel(), CurrentMode());
  LoadAdnovaInter(true);
  if (UseNativeInter) {
    LoadNativeInter(std::move(onSuccess));
  } else if (onSuccess) {
    onSuccess();
  }
}

// Needs medixNetwork to be set; ShowInter has checked it. The slot and the flag are filled before
// the show so that a report finds them in place.
void AdsController::ShowMedixInter(std::function<void()> onSuccess) {
  OnInterComplete = std::move(onSuccess);
  isShowingAds = true;
  medixNetwork->ShowInterstitial(currentPlacement);
}

// Tries one identifier per call. With three identifiers, failures move the index from 0 to 1 to 2,
// and a failure at 2 ends the chain because 2 < 2 is false. The next call with reset true begins
// at 0 again.
void AdsController::LoadAdnovaInter(bool reset) {
  if (!adnovaNetwork) return;
  if (inter_android.empty()) {
    Debug("no interstitial identifiers");
    return;
  }
  if (reset) interDefaultRetry = 0;
  // The empty list has been turned away above; otherwise the upper bound would fall below the
  // lower one, which std::clamp does not allow.
  interDefaultRetry = std::clamp<int32_t>(interDefaultRetry, 0, inter_android.size() - 1);
  if (inter) {
    inter->Destroy();
    inter.reset();
  }
  AnalyticsLogger::InterCall(adnova);
  // The callback captures the link and not this, since the answer may come after the controller is
  // gone.
  std::shared_ptr<AdsLink> link = link_;
  adnovaNetwork->LoadInterstitial(
      AdsTrim(inter_android[interDefaultRetry]),
      [link](std::shared_ptr<AdnovaAd> ad, std::optional<AdError> error) {
        AdsLink::Post(link, [ad, error](AdsController& c) {
          if (error) {
            AnalyticsLogger::InterCallFail(adnova, error->code);
            if (c.interDefaultRetry < static_cast<int32_t>(c.inter_android.size()) - 1) {
              ++c.interDefaultRetry;
              c.LoadAdnovaInter(false);
            }
            return;
          }
          AnalyticsLogger::InterReady(adnova);
          c.inter = ad;
          c.AttachInterHandlers(ad);
        });
      });
}

void AdsController::AttachInterHandlers(const std::shared_ptr<AdnovaAd>& ad) {
  std::shared_ptr<AdsLink> link = link_;
  // Wraps a step so that the network may call it on its own thread: the step is posted through the
  // link and gets the controller as c.
  auto on = [link](std::function<void(AdsController&)> fn) {
    return [link, fn] { AdsLink::Post(link, fn); };
  };
  AdnovaAdHandlers h;
  h.opened = on([](AdsController& c) { c.MuteGameSound(); });
  h.closed = on([](AdsController& c) {
    AnalyticsLogger::InterShowSuccess(adnova, c.currentPlacement, c.CurrentLevel(),
                                      c.CurrentMode());
    // Stamped before the requester's step runs, so a ShowInter made from inside that step is
    // already paced from this close.
    c.lastAdTime = c.Now();
    c.isShowingAds = false;
    c.RunInterComplete();
    c.LoadAdnovaInter(true);
    c.OpenGameSound();
  });
  h.showFailed = [link](const AdError& err) {
    AdsLink::Post(link, [err](AdsController& c) {
      AnalyticsLogger::InterShowFail(adnova, c.currentPlacement, c.CurrentLevel(), c.CurrentMode(),
                                     err.code);
      c.isShowingAds = false;  // nothing is on screen any more
      c.LoadAdnovaInter(true);
      c.OpenGameSound();
    });
  };
  h.paid = [link](const AdValue& v) {
    AdsLink::Post(link, [v](AdsController& c) { c.OnAdPaid(v); });
  };
  ad->SetHandlers(std::move(h));
}

void AdsController::LoadMedixInter() {
  if (!medixNetwork) return;
  medixNetwork->LoadInterstitial();
  AnalyticsLogger::InterCall(medixnet);
}

void AdsController::LoadNativeInter(std::function<void()> onSuccess) {
  if (!MainCanvas) MainCanvas = engine().Find("UICanvas");  // the main scene's UI
  GameObject* parent = MainCanvas ? MainCanvas.get() : nullptr;
  GameObject* built = NativeInter ? NativeInter(parent) : nullptr;
  AdNativePanel* panel = built ? built->GetComponent<AdNativePanel>() : nullptr;
  if (!panel) {
    // Without a panel there is nothing to close: the requester goes on at once.
    Debug("no native interstitial panel");
    if (onSuccess) onSuccess();
    return;
  }
  // The panel may be closed after the controller has gone, so the volume is restored only through
  // a live Ref, while the requester's step runs either way.
  Ref<AdsController> self(this);
  panel->OnInterSuccess = [self, onSuccess = std::move(onSuccess)] {
    if (self) self->SetVolumeFade(1, 1);
    if (onSuccess) onSuccess();
  };
  HideMrecDefault();
  SetVolumeFade(0, 0.25f);
  RequestNativeAd(native_inter_android, panel, true);
}

// Passing these tests only makes the request; ShowInter still applies its own gates. With
// InterStartFromLevel 5, an unlockLevel of 5 asks for an ad and 4 starts at once.
void AdsController::StartLevelGate(std::function<void()> start) {
  GameController* game = GameController::Instance;
  if (game && Instance && game->_player.remoteConfig.InterStartLevel &&
      game->_player.unlockLevel >= game->_player.remoteConfig.InterStartFromLevel) {
    Instance->ShowInter("Start_Level", std::move(start));
    return;
  }
  if (start) start();
}
