/*
 * Holds the car while the pause screen shows. OnEnable stops it and hides the controls, OnDisable
 * brings back the controls only, and Resume releases the car once, guarded by paused_.
 */
#include "ui/level/pause_popup.h"

#include "analytics/analytics_logger.h"
#include "game/game_controller.h"
#include "hud/hud_calls.h"
#include "level/level_controller.h"
#include "platform/core/game_object.h"
#include "ui/level/result_popups.h"
#include "ui/ui_manager.h"

void pupPause::OnEnable() {
  PopupBase::OnEnable();
  if (LevelController* level = LevelController::Instance) {
    level->PauseCar(true);
    paused_ = true;
    // Read before the next line hides the canvas; read afterwards it would be false and the
    // controls would stay hidden.
    controlsShown_ = level->controlCanvas && level->controlCanvas->activeSelf();
    level->ActionControlCanvas(false);
  }
  AdsShowMrec();
}

void pupPause::OnDisable() {
  PopupBase::OnDisable();
  // The controls come back as they were: a pause during the countdown keeps them hidden.
  if (LevelController* level = LevelController::Instance)
    if (controlsShown_) level->ActionControlCanvas(true);
  // OnEnable sets this only when there is a level, so an old true left here could show the
  // controls at a later close.
  controlsShown_ = false;
  AdsHideMrec();
}

void pupPause::Resume() {
  if (!paused_) return;
  paused_ = false;
  if (LevelController::Instance) LevelController::Instance->PauseCar(false);
}

void pupPause::OnContinue() {
  PlaySound(UiSound::Click);
  if (UIManager::Instance) UIManager::Instance->HidePause();
  Resume();
}

void pupPause::OnReplay() {
  PlaySound(UiSound::Click);
  paused_ = false;  // the scene goes; nothing to give back
  if (PlayerModel* player = Record()) {
    level_roads::Replay();
    AnalyticsLogger::LevelRestart(1, player->currentLevel, player->currentCar);
  }
  AdsShowInter("Pause_replay", nullptr);
}

void pupPause::OnHome() {
  PlaySound(UiSound::Click);
  paused_ = false;
  level_roads::Garage();
  AdsShowInter("Pause_to_Home", nullptr);
}
