#pragma once
// The top-level manager of the main scene: owns the live save record for the whole run, applies
// the daily-login rules at start, starts the outside services in order, decides what the player
// sees first and moves the player between the garage and the level. Survives every scene load.
//
// Managers that are not in the scene are skipped at each call, so the controller also runs alone
// (tests, a stripped-down main scene).

#include <cstdint>
#include <functional>

#include "game/enums.h"
#include "game/player_model.h"
#include "game/remote_config.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"

class GameController : public Component {
 public:
  static inline GameController* Instance = nullptr;  // the single live copy; null when gone

  // ---- fields (scene-set values first) --------------------------------------------------------
  RemoteConfig remoteConfig;     // defaults registered for the remote keys; not the record's copy
  bool logDebug = false;         // the analytics logger's debug lines
  int32_t carLevel = 0;          // car unlocked by the last finished level; 0: none to offer
  bool isNetWork = true;         // the network was reachable at the last check
  bool adnovaLoading = false;    // the first ad network's start was asked for (guards InitAdnova)
  bool firstLoad = false;        // a first-run question was shown during this run
  PlayerModel _player;           // the live save record, loaded at start
  bool firstLogin = true;        // read by nothing
  ADTYPE adType = ADTYPE::NONE;  // why the pending rewarded advertisement was asked for

  // ---- start-up -------------------------------------------------------------------------------
  void CheckDailyLogin();  // login streak, daily reset, per-start counters; saves
  Routine DoInitSDK();     // consent, cloud services, 2.5 s, mediation network
  Routine InitSDK();       // 0.1 s, then InitAdnova (handed to the consent gathering)
  void InitAdnova();       // starts the first ad network once

  // ---- what the player sees first -------------------------------------------------------------
  void GetUserInfo();  // language question, age question, or InitGame
  void InitGame();     // garage music, small banner, StartGarage
  void StartGarage();  // daily reward once per login day, else the garage

  // ---- moving between scenes ------------------------------------------------------------------
  void StartLevel();  // loading cover, then the level scene
  void Restart();     // replay / next level: reload the level scene
  void BackGarage();  // the garage scene, then the garage screen

  // ---- hooks ----------------------------------------------------------------------------------
  void Awake() override;      // becomes Instance, or destroys a second copy's object
  void Start() override;      // frame rate, load, daily rules, DoInitSDK
  void Update() override;     // network watch
  void OnDestroy() override;  // lets go of Instance
  ~GameController() override;

 private:
  void TellAboutUnreadableSave();  // once, after a load kept a copy of a record it could not read

  std::function<void(bool)> garageLoaded_;  // BackGarage's callback, made on first use
};
