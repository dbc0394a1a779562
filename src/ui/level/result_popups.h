#pragma once
// The result screens of a level run. Each credits the player's coins when it opens and saves,
// offers a rewarded advertisement that multiplies the payment, and leaves through the level
// controller (replay, next level) or the game controller (garage).
//
// Every screen pays exactly the amounts it shows, once per run: opening it a second time for
// the same level controller shows the same amounts and pays nothing more, and the multiplied
// payment is made at most once.

#include <cstdint>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "ui/popup_base.h"

class Button;
class GameObject;
class LevelController;
class Text;

// What a screen has paid for one run.
struct RunPayment {
  ObjectId run;           // the level controller paid for; empty: nothing yet
  bool basePaid = false;  // the amount shown on opening
  bool adsPaid = false;   // the advertisement's extra
  bool PaidFor(const Object& level) const { return run == level.id() && basePaid; }
  void Start(const Object& level);  // a new run resets the flags
};

class pupComplete : public PopupBase {
 public:
  Ref<Text> txtEarning, txtTimeReward, txtNetEarning;
  Ref<GameObject> stars;  // one child image per star
  Ref<Button> btnNext, btnAdsX2;
  std::string star_goden = "star_gold", star_dark = "star_dark";  // sprites
  Ref<LevelController> _level;
  int multiplyAds = 2;
  int32_t goldEarning = 0, timeReward = 0, netEarning = 0;
  int starCount = 0;  // stars shown

  void OnClickAds();              // rewarded advertisement BONUS_COMPLETE
  void OnNext();                  // optional interstitial, then the next level
  void OnRewardAds(bool isDone);  // the multiplied payment
  void OnEnable() override;       // amounts, stars, payment, coin animation
  void OnDisable() override;

 private:
  Routine CoinAnimation();
  void SetButtons(bool interactive);
  void UnlockCarOfLevel();  // the car the reached level gives, once
  RunPayment paid_;
  SubscriptionId rewardSub_ = 0;
};

class pupFail : public PopupBase {
 public:
  int32_t earning = 0, timeReward = 0, netEarning = 0;
  Ref<LevelController> _level;
  Ref<Text> txtEarning, txtTimeReward, txtNetEarning;
  Ref<Button> btnHome, btnReplay, btnAdsX2;
  int multiplyAds = 2;

  void OnClickX2();  // rewarded advertisement BONUS_FAIL
  void OnReplay();   // the same level again
  void OnHome();     // the garage
  void OnRewardAds(bool isDone);
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetButtons(bool interactive);
  RunPayment paid_;
  SubscriptionId rewardSub_ = 0;
};

// Time up: half the base gold, or three times that with the advertisement.
class pupTimeUp : public PopupBase {
 public:
  Ref<LevelController> _level;
  Ref<Text> txtEarning, txtTimeReward, txtNetEarning, txtAdsEarning;
  Ref<Button> btnRestart, btnContinue, btnAdsX3;
  int32_t baseAmount = 0;  // half the base gold: paid on opening

  void OnClickX3();  // rewarded advertisement BONUS_FAIL, "X3_time_up"
  void OnReplay();
  void OnContinue();  // the after-level menu
  void ToForward();
  void OnRewardAds(bool isDone);
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetButtons(bool interactive);
  RunPayment paid_;
  SubscriptionId rewardSub_ = 0;
  bool forwardAsked_ = false;  // the after-level menu opens once
};

// Shared by the result screens: the completion's interstitial rule and the roads onwards.
namespace level_roads {
void Replay();    // the level just played; without a level controller the record's level
void PlayNext();  // the level the record now points to
void Garage();    // back to the garage
}  // namespace level_roads
