#pragma once
// The HUD's and the level screens' calls into other areas (advertising, sounds, the game
// controller's record), each skipped when its target does not exist.

#include <functional>
#include <string>

#include "game/enums.h"
#include "platform/core/event.h"

class Object;
class PlayerModel;

// ==== Advertising ================================================================================
bool AdsPresent();                                            // the ad controller exists
void AdsShowReward(ADTYPE reason, const std::string& place);  // adType = reason, then the ad
// The interstitial, then `then`; without an ad controller `then` runs at once.
void AdsShowInter(const std::string& place, std::function<void()> then);
void AdsShowMrec();  // the default medium rectangle, placed by the ad controller
void AdsHideMrec();
// The reward-complete event; the handler dies with `owner`. 0 without an ad controller.
SubscriptionId AdsOnReward(std::function<void(bool)> handler, const Object* owner);
void AdsOffReward(SubscriptionId& id);  // unsubscribes and clears id
bool RewardIsFor(ADTYPE reason);        // the pending rewarded ad was asked for this reason

// ==== Sounds =====================================================================================
enum class UiSound { Click, PopupClose, PopupOpen, Reward, CoinTick };
void PlaySound(UiSound sound);

// ==== The record =================================================================================
PlayerModel* Record();  // the game controller's live record, or null
void SaveRecord();      // saves it when there is one
