#pragma once
// The after-level menu: garage, level select, replay of the level just played, play on, and a
// trial car for the next runs by rewarded advertisement.

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "ui/popup_base.h"

class GameObject;

class pupForward : public PopupBase {
 public:
  Ref<GameObject> btnContinue;  // shown after a completed level only
  Ref<GameObject> Loading;      // kept for the scene; read by nothing

  void OnMenu();                  // the garage, with the level select asked for
  void OnGarage();                // the garage
  void OnReplay();                // the level just played, by its id and mode
  void OnContinue();              // the level the record points to
  void OnTrialCar();              // rewarded advertisement TRIAL_CAR, "Trial_car_Forward"
  void OnRewardAds(bool isDone);  // car 5 for the next runs, then on

  void OnEnable() override;
  void OnDisable() override;

 private:
  SubscriptionId rewardSub_ = 0;
};
