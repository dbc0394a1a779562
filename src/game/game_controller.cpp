#include "game/game_controller.h"

#include <string>

#include <spdlog/spdlog.h>

#include "ads/ads_controller.h"
#include "ads/consent_controller.h"
#include "analytics/cloud_services.h"
#include "audio/audio_controller.h"
#include "audio/audio_listener_target.h"
#include "level/level_controller.h"
#include "game/data_manager.h"
#include "game/date_time.h"
#include "game/local_config.h"
#include "game/utility.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "scenes/scene_helper.h"
#include "ui/ui_manager.h"

// Every manager called below may be missing from the scene (tests, tools): its call is skipped.

// ---- hooks -------------------------------------------------------------------------------------

void GameController::Awake() {
  if (Instance && Instance != this) {
    engine().Destroy(&gameObject());
    return;
  }
  Instance = this;
  engine().DontDestroyOnLoad(&gameObject());
}

void GameController::Start() {
  // A second copy is only waiting for the end of the frame to go; it must not touch the record.
  if (Instance != this) return;
  engine().application().targetFrameRate = 60;
  _player = Utility::LoadGameData();
  if (DataManager::Instance)
    DataManager::Instance->SetPlayerSource(
        [] { return GameController::Instance ? &GameController::Instance->_player : nullptr; });
  TellAboutUnreadableSave();
  CheckDailyLogin();
  StartRoutine(DoInitSDK());
}

void GameController::Update() {
  if (Instance != this) return;
  if (!engine().application().reachable()) {
    isNetWork = false;
    return;
  }
  // Each return of the network gathers consent again; InitAdnova's guard keeps the first ad
  // network to one start however often the network comes and goes.
  if (ConsentController::Instance && !isNetWork) {
    isNetWork = true;
    StartRoutine(ConsentController::Instance->DOGatherConsent(InitSDK()));
  }
}

void GameController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

GameController::~GameController() {
  // OnDestroy never runs for a controller that was never awake; nothing may keep pointing here.
  if (Instance == this) Instance = nullptr;
}

void GameController::TellAboutUnreadableSave() {
  if (!Utility::TakeUnreadableSaveNotice()) return;
  const std::string where = Utility::UnreadableSaveBackup().string();
  const std::string message =
      where.empty() ? "Your saved progress could not be read. It is left untouched, and this run "
                      "starts with new progress."
                    : "Your saved progress could not be read. A copy was kept in " + where +
                          ", and the game starts with new progress.";
  spdlog::warn("{}", message);
  if (UIManager::Instance && UIManager::Instance->TextNotify)
    UIManager::Instance->LoadTextPopup("Saved progress", message, [] {});
}

// ---- start-up ----------------------------------------------------------------------------------

void GameController::CheckDailyLogin() {
  const DateTime now = DateTime::UtcNow();
  const DateTime today = now.Date();

  const TimeSpan sinceClaim = now - _player.lastClaim;
  if (sinceClaim.Days() > 1) {
    // Two days or more since the claim: the login streak starts again.
    _player.dayLogin = 1;
    _player.dailyReward = false;
    _player.dailyRewardShow = false;
  } else if (today == _player.lastClaim.AddDays(1).Date()) {
    // Runs on every start of the day after the claim, until the reward is claimed again.
    _player.dayLogin += 1;
    _player.dailyReward = false;
    _player.dailyRewardShow = false;
  }

  if (today > _player.lastLogin.Date()) _player.ResetDaily();
  _player.lastLogin = now;

  _player.completeCount = 0;
  _player.failCount = 0;
  if (_player.unlockLevel > 1) _player.hasNitro = true;
  Utility::SaveGameData(_player);
}

Routine GameController::DoInitSDK() {
  if (ConsentController::Instance) co_await ConsentController::Instance->DOGatherConsent(InitSDK());
  if (CloudServices::Instance)
    CloudServices::Instance->InitCloudry([] {
      if (GameController::Instance) GameController::Instance->InitAdnova();
    });
  co_await WaitForSeconds(2.5f);
  if (AdsController::Instance) AdsController::Instance->InitMedix(nullptr);
}

Routine GameController::InitSDK() {
  co_await WaitForSeconds(0.1f);
  InitAdnova();
}

void GameController::InitAdnova() {
  if (adnovaLoading) return;
  adnovaLoading = true;
  if (AdsController::Instance) AdsController::Instance->InitSplashInter(nullptr);
}

// ---- what the player sees first ----------------------------------------------------------------

void GameController::GetUserInfo() {
  if (!_player.chooseLang) {
    firstLoad = true;
    if (UIManager::Instance) UIManager::Instance->ShowLanguage();
  } else if (firstLoad || _player.chooseAge) {
    InitGame();
  } else {
    firstLoad = true;
    if (UIManager::Instance) UIManager::Instance->ShowAge();
  }
}

void GameController::InitGame() {
  if (AudioController* audio = AudioController::Instance) {
    audio->ScaleMusic(1.0f);
    audio->Background();
  }
  if (AdsController::Instance) {
    AdsController::Instance->gameLoaded = true;
    AdsController::Instance->ShowSmallBanner();
  }
  StartGarage();
}

void GameController::StartGarage() {
  if (_player.dailyReward || _player.dailyRewardShow) {
    if (UIManager::Instance) UIManager::Instance->InitGarage();
    return;
  }
  // The daily reward pop-up opens once per login day, whether or not it is claimed.
  _player.dailyRewardShow = true;
  Utility::SaveGameData(_player);
  if (UIManager::Instance) UIManager::Instance->ShowDailyReward();
}

// ---- moving between scenes ---------------------------------------------------------------------

void GameController::StartLevel() {
  if (UIManager::Instance) UIManager::Instance->ShowLoading();
  SceneHelper::LoadScene(LocalConfig::sceneName[2], nullptr);
}

void GameController::Restart() {
  AudioListenerTarget::LookTarget(engine(), "UICamera");
  CancelInvoke();
  if (LevelController::Instance) LevelController::Instance->ActionControlCanvas(false);
  if (UIManager::Instance) UIManager::Instance->ShowLoading();
  SceneHelper::LoadScene(LocalConfig::sceneName[2], nullptr);
}

void GameController::BackGarage() {
  AudioListenerTarget::LookTarget(engine(), "UICamera");
  if (LevelController::Instance) LevelController::Instance->ActionControlCanvas(false);
  if (UIManager::Instance) UIManager::Instance->ShowLoading();
  if (!garageLoaded_) {
    garageLoaded_ = [](bool loaded) {
      if (loaded && UIManager::Instance) UIManager::Instance->InitGarage();
    };
  }
  SceneHelper::LoadScene(LocalConfig::sceneName[4], garageLoaded_);
}
