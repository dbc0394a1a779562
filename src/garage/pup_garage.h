#pragma once
// PupGarage: the garage screen over the showroom. It runs the garage's small state machine (the
// main state shows the car list; paint, decal, wheel and upgrade states show their own list),
// decides which buttons show for the item in focus, routes the buy button to the list of the
// current state and brings back the stored finish when the player backs out of a preview.

#include <cstdint>
#include <string>

#include "game/enums.h"
#include "garage/garage_state.h"
#include "platform/core/object.h"
#include "ui/popup_base.h"

class Button;
class CarInfo;
class GameObject;
class Image;
class Transform;
class UIListCar;
class UIListColor;
class UIListDecal;
class UIListUpgrade;
class UIListWheel;
struct CarModel;

// The buy button's decoration: which of its three faces shows.
class BtnBuyCar : public Component {
 public:
  Ref<GameObject> BuyLevel, BuyGold, BuyAds;
  Ref<Image> image;  // its own image

  void SetBuyType(PRICE_TYPE priceType);  // LEVEL, ADS or GOLD face; others change nothing
};

class PupGarage : public PopupBase {
 public:
  // ---- scene values ---------------------------------------------------------------------------
  // Text keys of the quit confirmation ("EXIT", "ARE YOU SURE YOU WANT TO EXIT THE GAME ?").
  std::string exitTitleLocale = "garage.exit_title";
  std::string exitDesLocale = "garage.exit_des";
  Ref<CarInfo> carInfo;                      // the stat panel
  Ref<Button> btnBuy;                        // buy with coins; has a child named "Lock"
  Ref<Button> btnBuyAds;                     // buy by watching advertisements
  Ref<GameObject> btnLevel;                  // shown for cars unlocked by level or by login day
  Ref<Button> btnStart;                      // to the level select
  Ref<Button> btnBack;                       // back to the main state
  Ref<GameObject> ListButton;                // its children are the customisation tab buttons
  Ref<Button> btnWheel, btnColor, btnDecal;  // tabs; child 0 of each is its highlight
  Ref<UIListCar> uiListCar;
  Ref<UIListWheel> uiListWheel;
  Ref<UIListColor> uiListColor;
  Ref<UIListDecal> uiListDecal;
  Ref<UIListUpgrade> uiListUpgrade;

  // ---- state ----------------------------------------------------------------------------------
  int32_t currentCar = 0;  // the record's current car when the screen opened
  GarageState currentState = GarageState::Main;

  // ---- operations -----------------------------------------------------------------------------
  void OnChangeState(GarageState newState);  // tell every list, set highlights and start button
  void SetActiveButton(bool unlock, GarageState garageState, PRICE_TYPE pType);
  void SetActiveButtonBuy(bool unlock, PRICE_TYPE type);
  void OnClickBuy();                                      // to the current state's list
  void UpdateGarage(int coin, const CarModel* carModel);  // coin counter, stat panel
  void ShowLevel();                                       // the level select
  void OnColor();                                         // tabs: owned car only
  void OnDecal();
  void OnWheel();
  void OnUpgrade();
  void OnBack();  // the stored finish again, then Main
  void OnSetting();
  void OnDaily();
  void OnGacha();
  void OnQuitGame();         // confirmation, then quit
  void OnMoreGame();         // the maker's store page
  int32_t StageCar() const;  // the car on the stage (the showroom's), else currentCar

  // ---- hooks ----------------------------------------------------------------------------------
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetHighlight(const Ref<Button>& tab, bool on);  // child 0 of the tab
  bool OwnsStageCar() const;
  bool BeginTab();  // owned stage car: it becomes current, click, back button on
  SubscriptionId buySub_ = 0, buyAdsSub_ = 0, startSub_ = 0;
};
