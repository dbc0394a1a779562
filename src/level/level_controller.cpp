/*
 * Drives one run of a level as a chain of coroutines and named delayed calls, steered by a few
 * flags. Start builds the level through PrepareLevel and LoadLevel, then StartLevel and CountDown
 * lead to ReleaseCar. Crashes, respawns, pauses and the finish go through HoldCar and
 * ApplyCarState, which set the car, the timer and crash checking together. finished_ is set at the
 * line and runEnded_ once the car must stay stopped; neither is cleared here. A delayed step may
 * fire after the run has moved on, so it must test these flags again or be cancelled by name.
 */
#include "level/level_controller.h"

#include <spdlog/spdlog.h>

#include "analytics/analytics_logger.h"
#include "car/car_action.h"
#include "car/car_controller.h"
#include "game/catalog_records.h"
#include "game/data_manager.h"
#include "game/game_controller.h"
#include "game/local_config.h"
#include "game/utility.h"
#include "hud/dashboard_display.h"
#include "level/level_helper.h"
#include "level/outside_calls.h"
#include "level/track_builder.h"
#include "level/track_format.h"
#include "level/track_objects.h"
#include "platform/app/settings.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/tween/tween.h"
#include "platform/vehicle/vehicle.h"
#include "scenes/scene_helper.h"
#include "ui/ui_manager.h"

namespace {

// Shared by HoldCar and ApplyCarState, so a respawn and a resume from the pause bring the engine
// back at the same volume.
constexpr float kEngineVolumeOnResume = 0.85f;

VehicleController* PlayerVehicle(Engine& engine) {
  return Vehicles(engine).playerVehicle();
}

// Depth-first, testing the root before its children: when several objects carry the tag, the first
// in child order wins.
GameObject* FindTagged(GameObject& root, std::string_view tag) {
  if (root.CompareTag(tag)) return &root;
  for (auto& child : root.children())
    if (GameObject* found = FindTagged(*child, tag)) return found;
  return nullptr;
}

// Ends every tween on the level's own objects (stars in flight, spinning pick-ups). Cameras and
// pop-ups keep theirs, so the finish shot and the announcements still play.
void StopTweensUnder(TweenSystem& tweens, GameObject& root) {
  tweens.KillTarget(&root);
  for (auto& child : root.children()) StopTweensUnder(tweens, *child);
}

}  // namespace

LevelController::~LevelController() {
  // The next level's controller may already have taken Instance by the time this one goes; the
  // test keeps that newer pointer from being cleared.
  if (Instance == this) Instance = nullptr;
}

// ---- hooks ---------------------------------------------------------------------------------

void LevelController::Awake() {
  Instance = this;
}

void LevelController::OnEnable() {
  if (coinParticle) coinParticle->Pause();
}

void LevelController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void LevelController::Start() {
  Instance = this;
  // While AdsHideApp reports true the time scale is left as it is. Without an ads controller it
  // reports false, so the scale is set to 1.
  if (!AdsHideApp()) engine().time().timeScale = 1;
  if (UIManager::Instance) UIManager::Instance->HidePopup(true);
  GameController* game = GameController::Instance;
  if (!game) return;
  // Points into the game controller's own record rather than at a copy, so changes made through it
  // are what SaveGameData later receives.
  _player = &game->_player;
  _player->completeLevel = false;
  spdlog::info("Current level {}", _player->currentLevel);
  if (!dashboard) dashboard = FindDashboard(engine());
  PrepareLevel(_player->currentLevel);
  // FailBuild fills buildError, which stops the countdown here. A missing DataManager leaves it
  // empty, so StartLevel still runs and takes the loading cover away.
  if (buildError.empty()) StartRoutine(StartLevel());
}

// ---- building and the start ----------------------------------------------------------------

void LevelController::PrepareLevel(int level) {
  if (UIManager::Instance) UIManager::Instance->ShowLoading();
  // The early return must come before the resets: FailBuild has just turned countTime and
  // checkCrash off, and the lines below would turn them on again.
  if (!LoadLevel(level)) return;
  timeLevel = 0;
  numberRevive = 0;
  countTime = true;
  checkCrash = true;
  x2Coin = false;
}

// Works in a fixed order: catalog entry, track template, a copy of the track under "Level", then
// the car at the track's StartPoint. The entry is found from the player's record through
// DataManager; _current only sets currentLevel, so the two must agree, as they do when Start
// passes the record's own level.
bool LevelController::LoadLevel(int _current) {
  currentLevel = _current;
  GameController* game = GameController::Instance;
  if (game) {
    PlayerModel& player = game->_player;
    if (!DataManager::Instance) {  // no catalog manager in the scene: nothing to build from
      spdlog::warn("no catalog: level {} is not built", player.currentLevel);
      return false;
    }
    levelModel = DataManager::Instance->CurrentLevel();
    if (!levelModel) {
      FailBuild("the catalog has no level " + std::to_string(player.currentLevel) + " in mode " +
                std::to_string(player.currentMode));
      return false;
    }
    currentMode = levelModel->levelMode;
    if (!levelModel->levelSource) {
      const std::string file = levelModel->trackFile;
      TrackLoad load = LoadTrack(FindAssetsDir() / file, file);
      if (!load.track) {
        std::string why = "the track of level " + std::to_string(levelModel->levelId) +
                          " cannot be read: " + file;
        if (!load.problems.empty()) why += " (" + load.problems.front() + ")";
        FailBuild(why);
        return false;
      }
      // Kept with the catalog entry: a replay builds from it without reading the file again.
      levelModel->levelSource = BuildTrackTemplate(std::move(*load.track));
    }
    // The catalog entry outlives this controller, so the reset is made on every load, including
    // one that reuses the stored template.
    levelModel->ResetLevel();
    AnalyticsLogger::LevelStart(1, currentLevel, player.currentCar);

    // LevelRoot finds this object by the name "Level"; under another name the respawn search and
    // the tween stop at the finish would miss the track.
    GameObject* level = engine().CreateObject("Level", &gameObject());
    level->transform().SetLocalPosition(Vector3::zero());
    level->transform().SetLocalRotation(Quaternion::identity());
    // Instantiates from the template, which stays in the catalog entry. Track objects and camera
    // zones are therefore attached to the new object on each load.
    GameObject* track = engine().Instantiate(levelModel->levelSource, Vector3::zero(),
                                             Quaternion::identity(), level);
    AddTrackObjects(*track);
    AttachTrackCameraZones(*track);
    GameObject* start = FindTagged(*track, "StartPoint");
    if (!start) {
      FailBuild("level " + std::to_string(levelModel->levelId) + " has no \"StartPoint\"");
      return false;
    }
    CarController* cars = GetComponent<CarController>();
    if (!cars) cars = gameObject().AddComponent<CarController>();
    if (!cars->LoadCar(start->transform())) {
      FailBuild("level " + std::to_string(levelModel->levelId) + " has no car to drive");
      return false;
    }
  }
  AudioScaleMusic(0.5f);
  return true;
}

GameObject* LevelController::LevelRoot() const {
  Transform* level = transform().Find("Level");
  return level ? &level->gameObject() : nullptr;
}

void LevelController::FailBuild(const std::string& why) {
  buildError = why;
  spdlog::error("the level cannot be played: {}", why);
  countTime = false;
  checkCrash = false;
  // Makes ReleaseCar, HoldCar(false), CrashCar and FailLevel do nothing while the garage scene is
  // still loading.
  runEnded_ = true;
  // The garage, with the reason on screen once it is there. The message goes with the load's
  // callback, as this controller goes away with the level scene.
  const std::string title = LevelText("race.cannot_build_title", "LEVEL UNAVAILABLE");
  const std::string body = LevelText("race.cannot_build_body",
                                     "This level cannot be played. You are back in the garage.");
  if (UIManager::Instance) UIManager::Instance->ShowLoading();
  SceneHelper::LoadScene(LocalConfig::sceneName[4], [title, body](bool loaded) {
    if (!loaded || !UIManager::Instance) return;
    UIManager::Instance->InitGarage();
    UIManager::Instance->LoadTextPopup(title, body, nullptr);
  });
}

// With a UIManager the waits add up to 1 + 0.5 + 3.5 + 0.5 = 5.5 s before ReleaseCar. Without one
// the first 0.5 s is skipped and the car is freed after 5 s.
Routine LevelController::StartLevel() {
  ActionControlCanvas(false);
  co_await WaitForSeconds(1);
  CamerasCheckCamera(true);
  if (UIManager::Instance) {
    UIManager::Instance->HideLoading();
    co_await WaitForSeconds(0.5f);
    // Tested again because the manager may have gone while the coroutine was waiting.
    if (UIManager::Instance) UIManager::Instance->ShowCountDownPlay();
  }
  AudioPlay(LevelClip::Countdown);
  co_await CountDown();
}

Routine LevelController::CountDown() {
  co_await WaitForSeconds(3.5f);
  AudioEngineStart();
  if (UIManager::Instance) UIManager::Instance->HidePopup(false);
  // HidePopup closed a pause pop-up opened during the countdown: nothing will resume from it.
  if (menuPaused_) {
    // If the pop-up is gone, PauseCar(false) restores the state saved during the countdown, which
    // is still frozen; ReleaseCar frees the car 0.5 s later. If it still shows, the pause stands
    // and ReleaseCar edits the saved state instead.
    const bool pauseShows = UIManager::Instance && UIManager::Instance->Pause &&
                            UIManager::Instance->Pause->gameObject().activeInHierarchy();
    if (!pauseShows) PauseCar(false);
  }
  ActionControlCanvas(true);
  co_await WaitForSeconds(0.5f);
  ReleaseCar();
}

void LevelController::ReleaseCar() {
  if (runEnded_) return;
  if (menuPaused_) {  // given back when the pause pop-up resumes
    // Only the freeze and the engine change in the saved state; control, timer and crash checking
    // keep the values they had when the pause began.
    beforePause_.frozen = false;
    beforePause_.engineRunning = true;
    return;
  }
  VehicleController* vehicle = PlayerVehicle(engine());
  if (!vehicle) return;
  vehicle->engineRunning = true;
  if (CarAction* action = vehicle->GetComponent<CarAction>()) action->PauseCar(false);
}

// ---- checkpoints and respawn ---------------------------------------------------------------

void LevelController::SavePoint(GameObject* savePoint) {
  if (!savePoint) return;
  lastCheckpoint = savePoint;
  Transform& t = savePoint->transform();
  // The lift is written into the object's own transform, so LoadCheckPoint can use its position
  // without adding anything.
  t.SetPosition(t.position() + Vector3::up());
}

void LevelController::HideLater(GameObject* obj, float delay) {
  // Held through a Ref because the object may be destroyed before the delay is over; a raw pointer
  // would then dangle.
  Ref<GameObject> target(obj);
  Invoke("HideLater", delay, [target] {
    if (target) target->SetActive(false);
  });
}

// ---- coins -------------------------------------------------------------------------------------

void LevelController::AddMagnetCoin(Coin* coin) {
  // No check for duplicates: a coin handed over twice would be pulled twice per frame.
  coins_.emplace_back(coin);
}

void LevelController::Update() {
  // With the magnet off nothing is pruned either, so the first frame with it on also clears out
  // the coins that were picked or destroyed until then.
  if (!levelModel || !levelModel->magnet || coins_.empty()) return;
  std::erase_if(coins_, [](const Ref<Coin>& r) {
    const Coin* c = r.get();
    return !c || c->picked;
  });
  // By index and through the reference: a pulled coin may be collected (and destroyed) here.
  for (size_t i = 0; i < coins_.size(); ++i)
    if (Coin* c = coins_[i].get(); c && c->isActiveAndEnabled()) c->PullByMagnet();
}

void LevelController::LoadCheckPoint() {
  if (runEnded_) {
    spdlog::info("the run has ended: the car stays where it is");
    return;
  }
  HudActiveButton(dashboard.get(), false);
  HoldCar(true);
  // The last checkpoint comes first, then the StartPoint of this level's track, and only then one
  // found anywhere in the scene. If none exists the car is not moved but is still given back.
  Transform* place = lastCheckpoint ? &lastCheckpoint->transform() : nullptr;
  GameObject* start = nullptr;
  if (!place) {
    if (GameObject* level = LevelRoot()) start = FindTagged(*level, "StartPoint");
    if (!start) start = engine().FindWithTag("StartPoint");
    if (start) place = &start->transform();
  }
  if (place) Vehicles(engine()).TransportPlayer(place->position(), place->rotation());
  // A second respawn restarts the delay. If it comes 0.2 s after the first, the car is released at
  // 0.5 s; without the cancel the first call would release it at 0.3 s.
  CancelInvoke("ReControlCar");
  Invoke("ReControlCar", 0.3f, [this] { ReControlCar(); });
}

void LevelController::ReControlCar() {
  if (runEnded_) return;
  HudActiveButton(dashboard.get(), true);
  CamerasSetDefault();
  if (menuPaused_) {  // the pause pop-up gives the car back
    // A pause opened during the 0.3 s saved the frozen car. This replaces it with a driving state
    // (not frozen, all else on), so the resume does not leave the car stuck.
    beforePause_ = CarState{false, true, true, true, true};
    return;
  }
  HoldCar(false);
}

// ---- the car -------------------------------------------------------------------------------

LevelController::CarState LevelController::CurrentCarState() const {
  // Starts from the CarState defaults, so without a vehicle the result is frozen with engine and
  // control off. A vehicle without a rigidbody counts as not frozen.
  CarState s;
  s.countTime = countTime;
  s.checkCrash = checkCrash;
  if (VehicleController* vehicle = Vehicles(engine()).playerVehicle()) {
    s.engineRunning = vehicle->engineRunning;
    s.playerControl = vehicle->playerControl;
    const Rigidbody* body = vehicle->rigidbody();
    s.frozen = body ? body->isKinematic : false;
  }
  return s;
}

void LevelController::ApplyCarState(const CarState& s) {
  // A run that ended during the pause overrides the saved state. Only runEnded_ freezes the car
  // here: after the line is crossed it may still move until FinishLevel, while finished_ already
  // keeps the timer and crash checking off.
  const bool frozen = s.frozen || runEnded_;
  if (VehicleController* vehicle = PlayerVehicle(engine())) {
    // With sound off the volumes are left untouched, so giving the car back cannot make a muted
    // engine audible.
    if (_player && _player->sound) {
      vehicle->idleEngineSoundVolume = frozen ? 0 : kEngineVolumeOnResume;
      vehicle->maxEngineSoundVolume = frozen ? 0 : kEngineVolumeOnResume;
    }
    vehicle->engineRunning = s.engineRunning && !runEnded_;
    vehicle->playerControl = s.playerControl && !runEnded_;
    if (CarAction* action = vehicle->GetComponent<CarAction>()) action->PauseCar(frozen);
  }
  countTime = s.countTime && !runEnded_ && !finished_;
  checkCrash = s.checkCrash && !runEnded_ && !finished_;
}

void LevelController::PauseCar(bool pause) {
  if (pause) {
    // Only the first pause saves the state. A second call would save the car already frozen by the
    // first, and resuming would then never free it.
    if (!menuPaused_) beforePause_ = CurrentCarState();
    menuPaused_ = true;
    HoldCar(true);
    return;
  }
  // Without a pause in force there is no saved state to restore, so this acts as a plain release.
  if (!menuPaused_) {
    HoldCar(false);
    return;
  }
  menuPaused_ = false;
  ApplyCarState(beforePause_);
}

void LevelController::HoldCar(bool hold) {
  // Once the run has ended the car is never given back: a failed run cannot be respawned into
  // a second payment, and a won run stays stopped at the line.
  if (!hold && (runEnded_ || finished_)) return;
  if (VehicleController* vehicle = PlayerVehicle(engine())) {
    if (_player && _player->sound) {
      vehicle->idleEngineSoundVolume = hold ? 0 : kEngineVolumeOnResume;
      vehicle->maxEngineSoundVolume = hold ? 0 : kEngineVolumeOnResume;
    }
    vehicle->engineRunning = !hold;
    vehicle->playerControl = !hold;
    if (CarAction* action = vehicle->GetComponent<CarAction>()) action->PauseCar(hold);
  }
  countTime = !hold;
  checkCrash = !hold;
}

void LevelController::ActionControlCanvas(bool show) {
  if (controlCanvas) controlCanvas->SetActive(show);
}

// ---- crashes and failures ------------------------------------------------------------------

void LevelController::CrashCar() {
  // HoldCar turns checkCrash off below, so further hits during the second before the revive offer
  // are ignored.
  if (!checkCrash || finished_ || runEnded_) return;
  AudioPlay(LevelClip::Impact);
  HoldCar(true);
  HudActiveButton(dashboard.get(), false);
  checkCrash = false;
  countTime = false;
  Invoke("ShowRevive", 1, [this] { ShowRevive(); });
}

void LevelController::ShowRevive() {
  if (runEnded_ || !UIManager::Instance) return;
  // Without a player record the limit comes from a default-constructed RemoteConfig.
  const int32_t maxRevive = _player ? _player->remoteConfig.MaxRevive : RemoteConfig{}.MaxRevive;
  // The count goes up after the test: with MaxRevive at 2, the crashes that find 0 and 1 get an
  // offer and the third, finding 2, fails the run.
  if (numberRevive < maxRevive) {
    UIManager::Instance->ShowReviveAds();
  } else {
    FailLevel(FAIL_TYPE::OUT_OF_ROAD);
  }
  numberRevive += 1;
}

void LevelController::FailLevel(FAIL_TYPE type) {
  // From the finish line on the run is won; and a run fails (and pays) once.
  if (finished_ || runEnded_) return;
  failType = type;
  HoldCar(true);
  runEnded_ = true;
  CancelInvoke("ReControlCar");
  HudActiveButton(dashboard.get(), false);
  engine().time().timeScale = 1;
  AudioPlay(LevelClip::Fail);
  GameController* game = GameController::Instance;
  if (!game) return;
  // A failed run is worth half the base reward: a baseGold of 100 gives 50.
  if (levelModel) levelModel->totalGold = levelModel->baseGold / 2;
  if (UIManager::Instance) UIManager::Instance->ShowMissionFailed();
  AnalyticsLogger::LevelFail(1, currentLevel, game->_player.currentCar, "crash");
  Invoke("ShowFail", 2, [this] { ShowFail(); });
  AdsShowInter("Level_fail");
}

void LevelController::ShowFail() {
  if (!UIManager::Instance) return;
  if (failType == FAIL_TYPE::TIME_UP || failType == FAIL_TYPE::OUT_OF_ROAD ||
      failType == FAIL_TYPE::STUCK)
    UIManager::Instance->ShowFail();
}

// ---- the finish ----------------------------------------------------------------------------

bool LevelController::CrossFinishLine() {
  if (finished_ || runEnded_) return false;
  finished_ = true;
  checkCrash = false;
  countTime = false;
  // ShowRevive tests only runEnded_, which is still false at this point. A crash just before the
  // line would otherwise bring up the revive offer, or the failure branch, during the finish.
  CancelInvoke("ShowRevive");
  HudActiveButton(dashboard.get(), false);
  return true;
}

void LevelController::StartFinishSequence() {
  // Needs CrossFinishLine first, and finishStarted_ keeps repeated calls from recording and paying
  // the same run again.
  if (finishStarted_ || !finished_) return;
  finishStarted_ = true;
  StartRoutine(FinishLevel());
}

Routine LevelController::FinishLevel() {
  HoldCar(true);
  // Set after the freeze and before the first wait, so nothing can release the car while this
  // coroutine is suspended.
  runEnded_ = true;
  co_await WaitForSeconds(1);
  AudioFinish();
  if (GameController* game = GameController::Instance) {
    PlayerModel& player = game->_player;
    // Changed before SetLevelData, which saves this same record, so the new count goes into that
    // save.
    player.completeLevel = true;
    player.completeCount += 1;
    AnalyticsLogger::LevelSuccess(1, currentLevel, player.currentCar, 3, 0);
    if (GameObject* level = LevelRoot()) StopTweensUnder(Tweens(engine()), *level);
    CamerasCheckCamera(false);
    if (UIManager::Instance) UIManager::Instance->ShowMissionCompleted();
    Invoke("ShowComplete", 3, [this] { ShowComplete(); });
  }
  spdlog::info("finish level");
  // No wait separates this from the Invoke above, so the result is recorded about 3 s before the
  // completion pop-up. It also moves the record's currentLevel on, which is why this class keeps
  // its own.
  if (levelModel) LevelHelper::SetLevelData(*levelModel, currentLevel, timeLevel);
  AdsShowInter("Level_complete");
}

void LevelController::ShowComplete() {
  if (UIManager::Instance) UIManager::Instance->ShowComplete();
}

// ---- after the run -------------------------------------------------------------------------

void LevelController::Replay() {
  GameController* game = GameController::Instance;
  if (!game) return;
  // The record already points at the next level after a finish; the replay is of this one.
  if (levelModel) {
    // After finishing level 4 the record may already say 5; writing 4 back and saving makes the
    // reloaded scene build level 4 again.
    game->_player.currentLevel = currentLevel;
    game->_player.currentMode = static_cast<int32_t>(currentMode);
    Utility::SaveGameData(game->_player);
  }
  ActionControlCanvas(false);
  game->Restart();
}

// Changes nothing in the record: RecordFinish has already moved currentLevel on. Where it has not,
// the restart plays the same level again.
void LevelController::PlayNext() {
  GameController* game = GameController::Instance;
  if (!game) return;
  ActionControlCanvas(false);
  game->Restart();
}

void LevelController::BackToGarage() {
  GameController* game = GameController::Instance;
  if (!game) return;
  ActionControlCanvas(false);
  game->BackGarage();
}
