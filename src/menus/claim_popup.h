#pragma once
// Claim pop-ups. pupClaim confirms a reward already paid (daily coins, a car a level unlocked)
// and counts coins up on the coin counter when closed; pupClaimCar offers a car for a rewarded
// advertisement after the levels that have one, and the nitro after level 3.

#include <string>

#include "game/catalog_enums.h"
#include "game/enums.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "ui/popup_base.h"

class Button;
class Image;
class Text;

class pupClaim : public PopupBase {
 public:
  float posY = 128;                  // icon's local y for coins
  std::string getCar = "claim.car";  // texts key of the title for a car ("You get 1 car")
  int multiplyAds = 3;               // the advertisement bonus's multiplier
  int numberReward = 0;              // coins, or the car id
  REWARD_TYPE type = REWARD_TYPE::NONE;
  std::string sprGold = "icons/coin";
  Ref<Image> imgIcon;
  Ref<Text> txtTitle;
  Ref<Text> btnText;
  Ref<Button> btnAds;  // the tripling offer (coins only)

  void SetData(REWARD_TYPE _type, int number, bool ads);  // fills the panel; ads not consulted
  void OnClose();                                         // counts coins up, hides
  void OnWatchX3();                                       // rewarded advertisement for x3

  void OnEnable() override;   // reward handler subscribed
  void OnDisable() override;  // and unsubscribed

 private:
  void OnReward(bool isDone);
  SubscriptionId rewardSub_ = 0;
  bool tripled_ = false;  // the bonus is paid once per claim
};

class pupClaimCar : public Component {
 public:
  int numberReward = 1;                      // the car offered
  std::string strGetCar = "claimcar.title";  // texts key of the title ("A NEW CAR")
  Ref<Text> txtGetCar;
  Ref<Image> imgCar;
  std::string car2 = "cars/car2", car7 = "cars/car7", car6 = "cars/car6";
  Ref<Button> btnAds, btnNext;
  bool offersCar = false;  // this level has a car to offer

  void OnWatch();  // rewarded advertisement for the car
  void OnNext();   // replay / next level
  void OnClose();  // back to the garage through the game controller

  void Start() override;      // the offer, by the current level
  void OnEnable() override;   // reward handler subscribed
  void OnDisable() override;  // and unsubscribed

 private:
  void OnReward(bool isDone);
  SubscriptionId rewardSub_ = 0;
};
