/*
 * The advertisement offer counts down from ten seconds in Update and fails the level when the time
 * is up, unless a completed advertisement reaches OnRewardAds first and puts the car back at the
 * checkpoint. Both ways out clear running, which stops the countdown. The second screen only types
 * out a line of text, translated when it has a key.
 */
#include "ui/level/revive_popups.h"

#include <cmath>
#include <cstdint>

#include "analytics/analytics_logger.h"
#include "game/game_controller.h"
#include "hud/hud_calls.h"
#include "level/level_controller.h"
#include "platform/core/game_object.h"
#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

// ==== pupReviveAds ===============================================================================

int pupReviveAds::SecondsShown(float seconds) {
  // nearbyint rounds in the default mode: to nearest, ties to even (10.5 -> 10, 9.5 -> 10).
  return static_cast<int16_t>(std::nearbyint(seconds));
}

void pupReviveAds::OnEnable() {
  PopupBase::OnEnable();
  granted_ = false;
  timeRemain = 10;
  running = true;
  if (txtTime) txtTime->text = "10";
  _level = LevelController::Instance;
  if (_level) _level->ActionControlCanvas(false);
  if (btnClose) {
    btnClose->gameObject().SetActive(false);
    Invoke("ShowClose", timeActive, [this] {
      if (btnClose) btnClose->gameObject().SetActive(true);
    });
  }
  if (!rewardSub_) rewardSub_ = AdsOnReward([this](bool done) { OnRewardAds(done); }, this);
}

void pupReviveAds::OnDisable() {
  PopupBase::OnDisable();
  // A pending call left over from this opening would show the close button too early on the next
  // one.
  CancelInvoke("ShowClose");
  AdsOffReward(rewardSub_);
}

void pupReviveAds::Update() {
  if (!running) return;
  if (timeRemain > 0) {
    // The frame that crosses zero only subtracts; the next one sets the time to 0 and closes.
    // Clearing running first makes that happen once.
    timeRemain -= time().deltaTime;
  } else {
    timeRemain = 0;
    running = false;
    OnClose();
  }
  if (txtTime) txtTime->text = std::to_string(SecondsShown(timeRemain));
}

void pupReviveAds::WatchAds() {
  AdsShowReward(ADTYPE::REVIVE, "Revive_level");
}

void pupReviveAds::OnRewardAds(bool isDone) {
  if (!isDone || !RewardIsFor(ADTYPE::REVIVE)) return;
  granted_ = true;
  Revive();
}

void pupReviveAds::Revive() {
  // Only a completed advertisement revives, and only a run that is still going: an
  // advertisement that ends after the offer ran out does not bring a failed run back.
  if (!granted_) return;
  // The grant is used up even if the run has ended, so it cannot revive a later one.
  granted_ = false;
  running = false;
  if (_level) {
    // Leaves before the pop-up is hidden and the revive is logged.
    if (_level->runEnded()) return;
    _level->LoadCheckPoint();
    _level->ActionControlCanvas(true);
  }
  if (UIManager::Instance) UIManager::Instance->HidePopup(false);
  if (PlayerModel* player = Record())
    AnalyticsLogger::LevelRevive(1, player->currentLevel, player->currentCar, "crash");
}

void pupReviveAds::OnClose() {
  running = false;
  if (_level) _level->FailLevel(FAIL_TYPE::OUT_OF_ROAD);
}

// ==== pupRevive ==================================================================================

void pupRevive::Start() {
  if (!localeKey.empty()) freeChangeLocale = Tr(localeKey);
  StartRoutine(TypeText());
}

Routine pupRevive::TypeText() {
  // One character at a time, never splitting a UTF-8 sequence.
  const std::string& line = freeChangeLocale;
  for (size_t i = 0; i < line.size();) {
    // Bytes of the form 10xxxxxx continue a character and are taken along: "é" is C3 A9, so n
    // becomes 2.
    size_t n = 1;
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
    if (txtFreeChange) txtFreeChange->text += line.substr(i, n);
    i += n;
    co_await WaitForSecondsRealtime(timeLapse);
  }
}
