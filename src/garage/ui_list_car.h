#pragma once
// The car list of the garage's main state: every catalog car, the chosen one on the stage; an
// owned car becomes the current car, one that is not shows how it is unlocked (coins, rewarded
// advertisements, a level, a login day). Buying with coins asks for confirmation and pays once;
// buying by advertisements counts completed ones towards the car's price.

#include <cstdint>
#include <string>

#include "garage/ui_list_view.h"
#include "platform/core/event.h"

struct CarModel;

class UICarItem : public UIListViewItem {
 public:
  Ref<Text> carName;

  void SetCarData(const CarModel& car, bool selected);  // markers, icon, name, unlock line
  void ReloadCarData(int32_t current);                  // markers for the car in focus
  void OnSelectCar();                                   // the item's button
  void Awake() override;                                // wires its button
};

class UIListCar : public UIListView {
 public:
  Ref<Text> txtUnlock;  // unlock condition of a level or day car
  Ref<Text> txtAds;     // progress of an advertisement purchase
  int currentAds = 0;   // completed advertisements towards the car in focus (not saved)
  int adsToUnlock = 100;
  // Text keys of the coin purchase confirmation ("UNLOCK VEHICLE", "ARE YOU SURE ...").
  std::string unlockCarTitleLocale = "garage.unlock_car_title";
  std::string unlockCarDesLocale = "garage.unlock_car_des";

  void OnChangeGarageState(GarageState state) override;
  void LoadListCar(int32_t current);        // items from the record, pop-in, focus on `current`
  void OnCarLoad(int32_t carId);            // a car was placed on the stage
  void OnBuyCar();                          // the buy button in Main
  void OnRewardAds(bool isDone);            // a rewarded advertisement ended
  void BuyCarSuccess(const CarModel& car);  // grants the car; pays coins once for a GOLD car

  void OnEnable() override;
  void OnDisable() override;

 protected:
  int ItemCount() const override;

 private:
  int IndexOf(int32_t carId) const;  // list index in the catalog; 0 when absent
  SubscriptionId carSub_ = 0, adsSub_ = 0;
};
