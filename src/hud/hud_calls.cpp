/*
 * Forwards each call to a controller singleton that is looked up at that moment, so callers need
 * no null checks and may run before or after the controller exists. A rewarded ad works in two
 * steps: the reason is noted in the game controller, and a reward handler can then compare it
 * through RewardIsFor.
 */
#include "hud/hud_calls.h"

#include <utility>

#include "ads/ads_controller.h"
#include "audio/audio_controller.h"
#include "game/game_controller.h"
#include "game/utility.h"

// ==== Advertising ================================================================================

bool AdsPresent() {
  return AdsController::Instance != nullptr;
}

// The reason is stored before the ad is requested, so a handler that fires during ShowReward
// already sees it. There is one slot: a second request replaces the first reason.
void AdsShowReward(ADTYPE reason, const std::string& place) {
  if (GameController::Instance) GameController::Instance->adType = reason;
  if (AdsController::Instance) AdsController::Instance->ShowReward(place);
}

void AdsShowInter(const std::string& place, std::function<void()> then) {
  if (AdsController::Instance) {
    AdsController::Instance->ShowInter(place, std::move(then));
    return;
  }
  // An empty function is skipped, because calling one would throw.
  if (then) then();
}

void AdsShowMrec() {
  if (AdsController::Instance) AdsController::Instance->ShowMrecDefault(RectanglePosition::None);
}

void AdsHideMrec() {
  if (AdsController::Instance) AdsController::Instance->HideMrecDefault();
}

SubscriptionId AdsOnReward(std::function<void(bool)> handler, const Object* owner) {
  if (!AdsController::Instance) return 0;
  return AdsController::Instance->OnRewardComplete.Subscribe(std::move(handler), owner);
}

// 0 means no subscription, so calling this twice is harmless. The id is cleared even when the
// controller is already gone.
void AdsOffReward(SubscriptionId& id) {
  if (id && AdsController::Instance) AdsController::Instance->OnRewardComplete.Unsubscribe(id);
  id = 0;
}

bool RewardIsFor(ADTYPE reason) {
  return GameController::Instance && GameController::Instance->adType == reason;
}

// ==== Sounds =====================================================================================

void PlaySound(UiSound sound) {
  AudioController* audio = AudioController::Instance;
  if (!audio) return;
  switch (sound) {
    case UiSound::Click:
      audio->Click();
      break;
    case UiSound::PopupClose:
      audio->PopupClose();
      break;
    case UiSound::PopupOpen:
      audio->PopupOpen();
      break;
    case UiSound::Reward:
      audio->Reward();
      break;
    case UiSound::CoinTick:
      audio->CoinTick();
      break;
  }
}

// ==== The record =================================================================================

PlayerModel* Record() {
  return GameController::Instance ? &GameController::Instance->_player : nullptr;
}

void SaveRecord() {
  if (PlayerModel* player = Record()) Utility::SaveGameData(*player);
}
