/*
 * Opening a result screen ties its RunPayment to the current level controller, works out the coins
 * from that level's model, writes the texts and credits the base amount to the saved record. The
 * advertisement button only asks for an advertisement; the outcome comes back through the reward
 * subscription made on opening and dropped on closing, and OnRewardAds then credits the difference
 * to the multiplied amount. RunPayment::Start has to run before the paid flags are read, since
 * they may still belong to an earlier run. Replay, next level and garage go through level_roads,
 * which prefers the level controller over the game controller.
 */
#include "ui/level/result_popups.h"

#include <string>

#include "analytics/analytics_logger.h"
#include "game/catalog_records.h"
#include "game/data_manager.h"
#include "game/game_controller.h"
#include "hud/hud_calls.h"
#include "hud/score_txt_coin.h"
#include "hud/top_right.h"
#include "level/level_controller.h"
#include "level/level_helper.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/number_format.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

namespace {

// These setters skip an unassigned reference, so a panel may leave out a text or button without
// its callers testing for it.
void SetText(const Ref<Text>& text, const std::string& value) {
  if (text) text->text = value;
}

void SetInteractive(const Ref<Button>& button, bool on) {
  if (button) button->interactable = on;
}

void SetVisible(const Ref<Button>& button, bool on) {
  if (button) button->gameObject().SetActive(on);
}

// The analytics restart event of the level in the record.
void LogRestart() {
  if (PlayerModel* player = Record())
    AnalyticsLogger::LevelRestart(1, player->currentLevel, player->currentCar);
}

// Adds coins to the record and saves; nothing without a game controller.
void Credit(int64_t coins) {
  PlayerModel* player = Record();
  // Nothing here guards against paying twice: callers test and set their RunPayment flag before
  // they call. A zero amount returns before the save.
  if (!player || coins == 0) return;
  player->currentGold = static_cast<int32_t>(player->currentGold + coins);
  SaveRecord();
}

}  // namespace

void RunPayment::Start(const Object& level) {
  // Only the id is compared, so a replay counts as a new run when it comes with a new level
  // controller object.
  if (run == level.id()) return;
  run = level.id();
  basePaid = false;
  adsPaid = false;
}

// ---- roads onwards -----------------------------------------------------------------------------

namespace level_roads {

// The level controller goes first while a run exists; the game controller is the fallback, and
// with neither the call does nothing.
void Replay() {
  if (LevelController::Instance) {
    LevelController::Instance->Replay();
    return;
  }
  if (GameController::Instance) GameController::Instance->Restart();
}

void PlayNext() {
  if (LevelController::Instance) {
    LevelController::Instance->PlayNext();
    return;
  }
  // The same fallback as Replay: no level is chosen here, Restart decides what is started.
  if (GameController::Instance) GameController::Instance->Restart();
}

void Garage() {
  if (LevelController::Instance) {
    LevelController::Instance->BackToGarage();
    return;
  }
  if (GameController::Instance) GameController::Instance->BackGarage();
}

}  // namespace level_roads

// ==== pupComplete ================================================================================

void pupComplete::OnEnable() {
  PopupBase::OnEnable();
  _level = LevelController::Instance;
  if (!_level || !_level->levelModel) return;
  const LevelModel& model = *_level->levelModel;
  paid_.Start(*_level);

  SetVisible(btnAdsX2, !paid_.adsPaid);
  // The buttons stay locked until CoinAnimation has finished counting, so neither leaving nor the
  // advertisement can be tapped halfway through.
  SetButtons(false);

  starCount = LevelHelper::CalculateStar(model, _level->timeLevel);
  timeReward = LevelHelper::BonusTime(model, _level->timeLevel);
  if (stars) {
    Transform& row = stars->transform();
    // Stars are matched by child position: with starCount 2 and three children, children 0 and 1
    // get the gold sprite in white, child 2 the dark one in grey. A child without an Image still
    // uses up its position.
    for (int i = 0; i < row.childCount(); ++i)
      if (Image* star = row.GetChild(i)->gameObject().GetComponent<Image>()) {
        star->sprite = i < starCount ? star_goden : star_dark;
        star->color = i < starCount ? Color::white() : Color{0.25f, 0.25f, 0.3f, 1};
      }
  }
  // A collected coin is worth 10 gold, or 20 with the magnet. Base 500 and 12 coins give 620, or
  // 740 with the magnet; a time bonus of 80 then makes netEarning 700 or 820.
  goldEarning = model.baseGold + model.collectedCoin * (model.magnet ? 20 : 10);
  netEarning = goldEarning + timeReward;
  // On a reopened screen the extra has already been paid, so the total shown includes it. The
  // credit below uses the unmultiplied parts and is not affected.
  if (paid_.adsPaid) netEarning *= multiplyAds;

  SetText(txtEarning, "0");
  SetText(txtTimeReward, "0");
  SetText(txtNetEarning, "0");
  if (!paid_.basePaid) {
    // The flag is set before the coins are credited; it is what stops a second opening for this
    // run from paying again.
    paid_.basePaid = true;
    Credit(goldEarning + timeReward);
  }
  StartRoutine(CoinAnimation());

  AdsShowMrec();
  // The callback captures this, so OnDisable has to drop it. The guard avoids a second
  // subscription, which would report the same advertisement twice.
  if (!rewardSub_) rewardSub_ = AdsOnReward([this](bool done) { OnRewardAds(done); }, this);
}

void pupComplete::OnDisable() {
  PopupBase::OnDisable();
  AdsHideMrec();
  AdsOffReward(rewardSub_);
}

void pupComplete::SetButtons(bool interactive) {
  SetInteractive(btnNext, interactive);
  SetInteractive(btnAdsX2, interactive);
}

Routine pupComplete::CoinAnimation() {
  // Real time: the screen counts while a full-screen advertisement has stopped the game clock.
  co_await WaitForSecondsRealtime(1);
  struct Step {
    Ref<Text>& text;
    int32_t amount;
  };
  // The three amounts are copied when the list is built, after the first second of waiting, and
  // counted up one after the other.
  for (Step step : {Step{txtEarning, goldEarning}, Step{txtTimeReward, timeReward},
                    Step{txtNetEarning, netEarning}}) {
    for (int i = 1; i <= 10; ++i) {
      // Multiplying before dividing makes the tenth tick land exactly on the amount: 7 runs 0, 1,
      // 2, 2, 3, 4, 4, 5, 6, 7. The 64-bit product leaves room for large amounts.
      SetText(step.text, FormatN0(static_cast<int64_t>(i) * step.amount / 10));
      PlaySound(UiSound::CoinTick);
      co_await WaitForSecondsRealtime(0.03f);
    }
  }
  // Unlocked about two seconds after opening: one second of waiting, then thirty ticks of 0.03 s.
  SetButtons(true);
  if (!UIManager::Instance) co_return;
  // The unlock comes before the rating request and, like it, is skipped without a UI manager.
  UnlockCarOfLevel();
  PlayerModel* player = Record();
  if (player && player->currentLevel == 6 && !player->showRate) UIManager::Instance->ShowRate();
}

void pupComplete::UnlockCarOfLevel() {
  PlayerModel* player = Record();
  if (!player || !DataManager::Instance) return;
  const CarModel* car = DataManager::Instance->GetCarUnlockLevel(player->currentLevel);
  // Owning the car already ends the unlock, so finishing the same level again adds no duplicate
  // entry.
  if (!car || player->HasCar(car->carId)) return;
  PlayerCar entry(car->carId);
  entry.carLevel = entry.accelLevel = entry.speedLevel = entry.gripLevel = entry.brakeLevel = 0;
  entry.color = entry.decal = 0;
  entry.wheel = 1;
  entry.carCusom = CAR_CUSTOM::NONE;
  player->listCar.push_back(entry);
  GameController::Instance->carLevel = car->carId;
  SaveRecord();
}

void pupComplete::OnRewardAds(bool isDone) {
  if (!isDone || !RewardIsFor(ADTYPE::BONUS_COMPLETE) || !_level || !_level->levelModel) return;
  // Rejects a second reward and a report for a run whose base amount this screen has not paid.
  if (paid_.adsPaid || !paid_.PaidFor(*_level)) return;
  paid_.adsPaid = true;
  PlaySound(UiSound::Reward);
  // The base is already credited, so only the rest is added, and before netEarning grows. With 700
  // and a factor of 2 this pays 700 and then shows 1400; the other order would pay 1400 on top.
  Credit(static_cast<int64_t>(netEarning) * (multiplyAds - 1));
  netEarning *= multiplyAds;
  SetText(txtNetEarning, std::to_string(netEarning));
  _level->levelModel->totalGold *= multiplyAds;
  _level->x2Coin = true;
  SetVisible(btnAdsX2, false);
}

void pupComplete::OnClickAds() {
  PlaySound(UiSound::Click);
  AdsShowReward(ADTYPE::BONUS_COMPLETE, "X" + std::to_string(multiplyAds) + " Complete");
}

void pupComplete::OnNext() {
  PlaySound(UiSound::Click);
  PlayerModel* player = Record();
  if (!player) return;
  LogRestart();
  const RemoteConfig& rules = player->remoteConfig;
  // With the rule on and the level reached, the next level is started from the advertisement's
  // callback; otherwise it starts directly.
  if (rules.InterStartLevel && player->unlockLevel >= rules.InterStartFromLevel)
    AdsShowInter("Start_Level", [] { level_roads::PlayNext(); });
  else
    level_roads::PlayNext();
}

// ==== pupFail ====================================================================================

void pupFail::OnEnable() {
  PopupBase::OnEnable();
  _level = LevelController::Instance;
  if (!_level || !_level->levelModel) return;
  paid_.Start(*_level);
  // Integer division drops the odd coin: a base of 501 earns 250, and 500 in total with the
  // advertisement at a factor of 2.
  earning = _level->levelModel->baseGold / 2;
  netEarning = paid_.adsPaid ? earning * multiplyAds : earning;
  timeReward = 0;
  SetText(txtEarning, FormatN0(earning));
  SetText(txtTimeReward, std::to_string(timeReward));
  SetText(txtNetEarning, FormatN0(netEarning));
  if (!paid_.basePaid) {
    paid_.basePaid = true;
    Credit(earning);
  }
  SetVisible(btnAdsX2, !paid_.adsPaid);
  PlayerModel* player = Record();
  if (player && player->currentLevel > 2) {
    // From level 3 on the buttons wait a moment, so a tap meant for the road does not leave.
    SetButtons(false);
    Invoke("EnableButtons", 1, [this] { SetButtons(true); });
  } else {
    SetButtons(true);
  }
  AdsShowMrec();
  if (!rewardSub_) rewardSub_ = AdsOnReward([this](bool done) { OnRewardAds(done); }, this);
}

void pupFail::OnDisable() {
  PopupBase::OnDisable();
  AdsHideMrec();
  AdsOffReward(rewardSub_);
}

void pupFail::SetButtons(bool interactive) {
  SetInteractive(btnHome, interactive);
  SetInteractive(btnReplay, interactive);
  SetInteractive(btnAdsX2, interactive);
}

void pupFail::OnRewardAds(bool isDone) {
  if (!isDone || !RewardIsFor(ADTYPE::BONUS_FAIL) || !_level || !GameController::Instance) return;
  if (paid_.adsPaid || !paid_.PaidFor(*_level)) return;
  paid_.adsPaid = true;
  // As on the completion screen, the extra is taken from the unmultiplied netEarning, so it must
  // come before the next line.
  Credit(static_cast<int64_t>(netEarning) * (multiplyAds - 1));
  netEarning *= multiplyAds;
  SetText(txtNetEarning, FormatN0(netEarning));
  SetVisible(btnAdsX2, false);
}

void pupFail::OnClickX2() {
  PlaySound(UiSound::Click);
  AdsShowReward(ADTYPE::BONUS_FAIL, "X2_fail");
}

void pupFail::OnReplay() {
  PlaySound(UiSound::Click);
  if (!GameController::Instance) return;
  LogRestart();
  level_roads::Replay();
}

void pupFail::OnHome() {
  PlaySound(UiSound::Click);
  level_roads::Garage();
}

// ==== pupTimeUp ==================================================================================

void pupTimeUp::OnEnable() {
  PopupBase::OnEnable();
  // Cleared on each opening, so the after-level menu can be asked for again.
  forwardAsked_ = false;
  _level = LevelController::Instance;
  if (!_level || !_level->levelModel) {
    // Nothing to pay without a run; the buttons still lead on.
    SetText(txtEarning, "0");
    SetText(txtNetEarning, "0");
    SetText(txtAdsEarning, "0");
    SetVisible(btnAdsX3, false);
    SetButtons(true);
    return;
  }
  paid_.Start(*_level);
  baseAmount = _level->levelModel->baseGold / 2;
  SetText(txtEarning, FormatN0(baseAmount));
  SetText(txtNetEarning, FormatN0(paid_.adsPaid ? baseAmount * 3 : baseAmount));
  SetText(txtAdsEarning, FormatN0(baseAmount * 3));
  // The screen shows the base amount as earned, so it pays it; the advertisement adds twice
  // that, for the three times shown beside it.
  if (!paid_.basePaid) {
    paid_.basePaid = true;
    Credit(baseAmount);
  }
  SetVisible(btnAdsX3, !paid_.adsPaid);
  _level->ActionControlCanvas(false);
  PlayerModel* player = Record();
  // The same limit as the fail screen's "above 2": from level 3 on the buttons unlock after one
  // second.
  if (player && player->currentLevel >= 3) {
    SetButtons(false);
    Invoke("EnableButtons", 1, [this] { SetButtons(true); });
  } else {
    SetButtons(true);
  }
  if (!rewardSub_) rewardSub_ = AdsOnReward([this](bool done) { OnRewardAds(done); }, this);
}

void pupTimeUp::OnDisable() {
  PopupBase::OnDisable();
  AdsOffReward(rewardSub_);
}

void pupTimeUp::SetButtons(bool interactive) {
  SetInteractive(btnRestart, interactive);
  SetInteractive(btnContinue, interactive);
  SetInteractive(btnAdsX3, interactive);
}

void pupTimeUp::OnRewardAds(bool isDone) {
  if (ScoreTxtCoin* counter = engine().FindObjectOfType<ScoreTxtCoin>()) counter->Duration = 3;
  if (!GameController::Instance || !isDone || !_level || !_level->levelModel) return;
  // The fail screen asks with the same type, so the type alone does not tell the two apart; the
  // payment flags tie the reward to this screen's run.
  if (!RewardIsFor(ADTYPE::BONUS_FAIL) || paid_.adsPaid || !paid_.PaidFor(*_level)) return;
  paid_.adsPaid = true;
  // With a base amount of 250 the extra is 500, which brings the total to the 750 shown.
  const int32_t extra = baseAmount * 2;
  Credit(extra);
  SetText(txtNetEarning, std::to_string(baseAmount * 3));
  _level->levelModel->totalGold = baseAmount * 3;
  SetVisible(btnAdsX3, false);
  // The coin flight ends in the after-level menu; without a counter to fly to, the menu opens
  // after the same pause. Either way it opens once.
  if (TopRight* counter = engine().FindObjectOfType<TopRight>()) {
    // Set before the flight starts, so a tap on continue meanwhile does not open the menu as well.
    forwardAsked_ = true;
    counter->SpawnObj(extra);
  } else {
    // The flag stays clear here: a tap on continue within the 1.5 s opens the menu at once, and
    // the delayed call then finds it set and does nothing.
    Invoke("ToForward", 1.5f, [this] { ToForward(); });
  }
}

void pupTimeUp::OnClickX3() {
  PlaySound(UiSound::Click);
  AdsShowReward(ADTYPE::BONUS_FAIL, "X3_time_up");
}

void pupTimeUp::OnReplay() {
  PlaySound(UiSound::Click);
  if (GameController::Instance) {
    level_roads::Replay();
    LogRestart();
  }
  // No callback is passed, because the replay has already been asked for above.
  AdsShowInter("Time_up_replay", nullptr);
}

void pupTimeUp::OnContinue() {
  ToForward();
}

void pupTimeUp::ToForward() {
  if (forwardAsked_) return;
  forwardAsked_ = true;
  PlaySound(UiSound::Click);
  if (UIManager::Instance) UIManager::Instance->ShowForward();
}
