/*
 * Forwards the menus' advertising calls to the one AdsController instance, looking it up afresh
 * each time so that nothing here holds a pointer that could go stale.
 */
#include "menus/ads_bridge.h"

#include "ads/ad_native_panel.h"
#include "ads/ads_controller.h"
#include "platform/core/game_object.h"

namespace menu_ads {

bool Present() {
  return AdsController::Instance != nullptr;
}

bool RewardReady() {
  return AdsController::Instance && AdsController::Instance->IsRewardReady();
}

void ShowReward(const std::string& placement) {
  if (AdsController::Instance) AdsController::Instance->ShowReward(placement);
}

SubscriptionId SubscribeReward(const Component* owner, std::function<void(bool isDone)> handler) {
  // Zero doubles as the mark for "not subscribed": the pop-ups test their stored id against 0
  // before subscribing, so a later enabling can try again.
  if (!AdsController::Instance) return 0;
  return AdsController::Instance->OnRewardComplete.Subscribe(std::move(handler), owner);
}

void UnsubscribeReward(SubscriptionId id) {
  if (AdsController::Instance && id != 0) AdsController::Instance->OnRewardComplete.Unsubscribe(id);
}

void ShowMrecDefault() {
  if (AdsController::Instance) AdsController::Instance->ShowMrecDefault(RectanglePosition::None);
}

void HideMrecDefault() {
  if (AdsController::Instance) AdsController::Instance->HideMrecDefault();
}

void SetNativeOpen(GameObject* panel) {
  if (!AdsController::Instance || !panel) return;
  // A panel object on which no AdNativePanel is found is left as it is.
  if (AdNativePanel* native = panel->GetComponent<AdNativePanel>())
    AdsController::Instance->SetNativeOpen(native);
}

void SetHideApp(bool on) {
  if (AdsController::Instance) AdsController::Instance->hideApp = on;
}

}  // namespace menu_ads
