#pragma once
// The menus' few calls into the advertising controller, in one place. Each is skipped when the
// controller is not in the scene.

#include <functional>
#include <string>

#include "platform/core/event.h"

class Component;
class GameObject;

namespace menu_ads {

bool Present();                                 // an advertising controller exists
bool RewardReady();                             // a rewarded advertisement can be shown now
void ShowReward(const std::string& placement);  // the answer comes through the reward event
// Subscribes handler to the rewarded outcome (owned by owner); 0 without a controller.
SubscriptionId SubscribeReward(const Component* owner, std::function<void(bool isDone)> handler);
void UnsubscribeReward(SubscriptionId id);
void ShowMrecDefault();  // the medium rectangle, default place
void HideMrecDefault();
void SetNativeOpen(GameObject* panel);  // the first-open native advertisement into panel
void SetHideApp(bool on);               // the player leaves the game for the store

}  // namespace menu_ads
