/*
 * Runs the after-level menu, whose buttons adjust the player record where needed and leave through
 * level_roads. The trial car takes a longer way: OnTrialCar asks for the advertisement, and
 * OnRewardAds, subscribed when the menu opens, grants the car and plays on.
 */
#include "ui/level/forward_popup.h"

#include "analytics/analytics_logger.h"
#include "game/game_controller.h"
#include "hud/hud_calls.h"
#include "level/level_controller.h"
#include "platform/core/game_object.h"
#include "ui/level/result_popups.h"

namespace {
constexpr int32_t kTrialCar = 5;  // the car lent by the after-level advertisement
}

void pupForward::OnEnable() {
  PopupBase::OnEnable();
  PlayerModel* player = Record();
  if (btnContinue) btnContinue->SetActive(player && player->completeLevel);
  // While an id is held no second handler is added; two would raise trialCount twice for one
  // reward.
  if (!rewardSub_) rewardSub_ = AdsOnReward([this](bool done) { OnRewardAds(done); }, this);
  AdsShowMrec();
}

void pupForward::OnDisable() {
  PopupBase::OnDisable();
  AdsOffReward(rewardSub_);
  AdsHideMrec();
}

void pupForward::OnMenu() {
  PlaySound(UiSound::Click);
  if (PlayerModel* player = Record()) player->showLevel = true;
  level_roads::Garage();
}

void pupForward::OnGarage() {
  PlaySound(UiSound::Click);
  if (PlayerModel* player = Record()) player->showLevel = false;
  level_roads::Garage();
}

void pupForward::OnReplay() {
  PlaySound(UiSound::Click);
  PlayerModel* player = Record();
  if (!player) return;
  // With currentLevel at 4 after level 3 was finished, this steps back to 3; a value of 1 is left
  // alone.
  if (!LevelController::Instance && player->completeLevel && player->currentLevel > 1)
    player->currentLevel -= 1;  // no run to ask: the record's level before the finish moved it
  // The level controller knows the id and mode just played, also after the last level.
  level_roads::Replay();
  AnalyticsLogger::LevelRestart(1, player->currentLevel, player->currentCar);
}

void pupForward::OnContinue() {
  PlaySound(UiSound::Click);
  level_roads::PlayNext();
}

void pupForward::OnTrialCar() {
  PlaySound(UiSound::Click);
  AdsShowReward(ADTYPE::TRIAL_CAR, "Trial_car_Forward");
}

void pupForward::OnRewardAds(bool isDone) {
  if (!isDone || !RewardIsFor(ADTYPE::TRIAL_CAR)) return;
  PlayerModel* player = Record();
  if (!player) return;
  player->trialCar = kTrialCar;
  player->trialCount += 1;
  // Saved before PlayNext, so the grant is stored before the game moves on to the next run.
  SaveRecord();
  PlaySound(UiSound::Reward);
  level_roads::PlayNext();
}
