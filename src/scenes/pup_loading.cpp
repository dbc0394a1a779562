/*
 * Runs the start-up progress and the app-open ad wait from one per-frame update. Start queues the
 * scene load, whose callback sets loaded, while Update adds up time and turns it into the
 * percentage. Once both conditions hold, FinishStartUp clears timerLoad, and from then on Update
 * polls for a ready ad instead. OnEnable arms a timeout that ends that wait if no ad turns up.
 */
#include "scenes/pup_loading.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ads/ads_controller.h"
#include "game/game_controller.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "scenes/scene_helper.h"
#include "ui/ui_manager.h"

// ---- operations --------------------------------------------------------------------------------

float pupLoading::TimeLoadOpenAds() const {
  if (GameController* c = GameController::Instance) return c->_player.remoteConfig.TimeLoadOpenAds;
  return 5;
}

void pupLoading::CancelLoadAd() {
  if (AdsController::Instance) AdsController::Instance->loadOpenAd = false;
  if (UIManager::Instance) UIManager::Instance->LoadingAds(false);
}

// ---- hooks -------------------------------------------------------------------------------------

void pupLoading::OnEnable() {
  PopupBase::OnEnable();
  if (AdsController* ads = AdsController::Instance) {
    ads->HideMrecDefault();
    if (ads->loadOpenAd) Invoke("CancelLoadAd", TimeLoadOpenAds(), [this] { CancelLoadAd(); });
  }
}

void pupLoading::Start() {
  if (!engine().application().reachable()) targetLoad = 1;
  StartRoutine(LoadStartScene());
}

Routine pupLoading::LoadStartScene() {
  co_await WaitForSeconds(0.25f);
  // The load can outlive the pop-up, so the callback holds a Ref and tests it before writing to
  // loaded.
  Ref<pupLoading> self(this);
  SceneHelper::LoadScene(startScene, [self](bool ok) {
    if (self) self->loaded = ok;
  });
}

void pupLoading::Update() {
  float progress = maxTimeLoad > 0 ? currentTimeLoad / maxTimeLoad : 1.0f;
  if (!(progress >= 0)) progress = 0;  // NaN
  progress = std::min(progress, 1.0f);

  // The percentage tested here was computed by an earlier pass through the block at the end of
  // Update, so the bar can be full a little before the hand-over.
  if (timerLoad && !(precentLoading >= 100 && loaded)) {
    if (imgFill) imgFill->SetFillAmount(progress);
    if (AdsController::Instance && AdsController::Instance->adCount > 1) targetLoad = 1;
  } else if (timerLoad) {
    FinishStartUp();
  } else {
    AdsController* ads = AdsController::Instance;
    if (ads && ads->loadOpenAd && ads->OpenAdsReady()) {
      // Cleared before the ad is shown, so the next frame does not show it again.
      ads->loadOpenAd = false;
      if (UIManager::Instance) UIManager::Instance->LoadingAds(false);
      ads->ShowAdnovaOpenAds();
    }
  }

  float dt = time().deltaTime;
  // The last step may overshoot maxTimeLoad, which is why both readers clamp. At speed 50 a 0.02 s
  // frame adds 1 s, so 30 s pass in about 0.6 s.
  if (currentTimeLoad < maxTimeLoad) currentTimeLoad += dt * (targetLoad >= 1 ? speedLoad : 1);

  currentTime += dt;
  if (currentTime >= 1.5f) {
    currentTime = 0;
    if (!lstTip.empty()) {
      currentTip = (currentTip + 1) % static_cast<int>(lstTip.size());
      // The remainder keeps the sign in C++: an index of -5 with 3 tips gives -4 % 3 = -1, which
      // would read outside the list.
      if (currentTip < 0) currentTip = 0;
      if (txtTip) txtTip->text = lstTip[currentTip];
    }
  }

  float now = time().time;
  if (now - _startTime >= _timeStep) {
    float shown = maxTimeLoad > 0 ? currentTimeLoad / maxTimeLoad * 100 : 100;
    if (!(shown >= 0)) shown = 0;
    // Rounding down keeps 100 for a full bar: 29.9 of 30 s is 99.67 and shows 99, so the hand-over
    // cannot start early.
    precentLoading = static_cast<int>(std::min(100.0f, std::floor(shown)));
    if (txtPercent) txtPercent->text = std::to_string(precentLoading) + "%";
    if (_mainIcon) _mainIcon->transform().Rotate({0, 0, _oneStepAngle});
    _startTime = now;
  }
}

void pupLoading::FinishStartUp() {
  timerLoad = false;
  if (imgFill) {
    if (GameObject* bar = imgFill->gameObject().parent()) bar->SetActive(false);
  }
  if (precent) precent->SetActive(false);
  // Looks the game controller up when it runs, not now, since the ad may end much later.
  auto onComplete = [] {
    if (GameController::Instance) GameController::Instance->GetUserInfo();
  };
  // The opening interstitial comes first; the hand-over runs when it ends, or at once.
  if (AdsController::Instance) {
    AdsController::Instance->ShowInterSplash(onComplete);
  } else {
    onComplete();
  }
}
