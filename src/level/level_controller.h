#pragma once
// LevelController: runs one level of the level scene "3_RaceScene", from the scene's start until
// the player leaves it. It builds the level from the catalog, has the car placed, runs the start
// countdown, keeps the last checkpoint, pauses and resumes the car, handles crashes with the
// revive offer, fails the level for its four reasons, runs the finish sequence and records the
// result through LevelHelper. One lives in each load of the level scene; a replay reloads the
// scene and so starts a fresh one.
//
// The run, as it goes:
//   Loading    start: loading cover, level built, car placed frozen with its engine off
//   Countdown  StartLevel: controls hidden; countdown pop-up after 1.5 s; controls at 5 s; car
//              released at 5.5 s
//   Driving    until a crash, the time limit, a flip failure, the finish line or the pause
//   Crashed    CrashCar: 1 s later the revive offer, or the failure when the offers are used up
//   Respawning LoadCheckPoint: 0.3 s later ReControlCar gives the car back
//   Failed     FailLevel: 2 s later the fail pop-up (not for CRASH)
//   Finishing  the finish line, 2.4 s of finish mode, then FinishLevel records and pays out
// From the finish line on the run is won, and once it has ended (won or failed) the car is never
// released again.

#include <cstdint>
#include <string>
#include <vector>

#include "game/enums.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

class Coin;
class DashboardDisplay;
class GameObject;
class ParticleSystem;
class PlayerModel;
class VehicleController;
struct LevelModel;

class LevelController : public Component {
 public:
  // ---- class-wide ------------------------------------------------------------------------------
  static inline LevelController* Instance = nullptr;  // the running level; null when none
  static inline Event<int32_t> OnCarLoaded;           // the placed car's id; its dressing listens

  // ---- set by the scene builder -----------------------------------------------------------------
  Ref<GameObject> controlCanvas;     // the on-screen driving controls; may be empty
  Ref<DashboardDisplay> dashboard;   // the HUD; may be empty
  Ref<ParticleSystem> coinParticle;  // played when a coin is picked up; may be empty

  // ---- the run ----------------------------------------------------------------------------------
  LevelModel* levelModel = nullptr;  // the catalog's level (kept by DataManager); null: not built
  int32_t currentLevel = 0;          // id of the level being played
  LEVEL_MODE currentMode = LEVEL_MODE::GT_STUNT;  // its mode, kept for Replay
  bool x2Coin = false;       // this run's coin reward is doubled (completion pop-up)
  int32_t numberRevive = 0;  // revive offers made (or refused) in this run
  bool checkCrash = false;   // a crash is handled now; false while paused, after a crash
                             // and from the finish line on
  FAIL_TYPE failType = FAIL_TYPE::CRASH;  // reason of the last failure
  float timeLevel = 0;                    // seconds of driving counted by the HUD timer
  bool countTime = false;                 // the HUD timer may count
  Ref<GameObject> lastCheckpoint;  // respawn point of the last checkpoint passed; empty at start
  PlayerModel* _player = nullptr;  // the game controller's record, taken at start
  std::string buildError;          // why the level could not be built; empty when it was

  // ---- the run's state (read-only for others) -------------------------------------------------
  bool finished() const { return finished_; }      // the finish line was crossed: the run is won
  bool runEnded() const { return runEnded_; }      // failed or finished; the car stays frozen
  bool menuPaused() const { return menuPaused_; }  // the pause pop-up holds the car

  // ---- building and the start ------------------------------------------------------------------
  void PrepareLevel(int level);  // loading cover, LoadLevel, per-run fields reset
  bool LoadLevel(int _current);  // builds the track, places the car; false (buildError) if not
  Routine StartLevel();          // controls hidden, countdown pop-up, CountDown
  Routine CountDown();           // 3.5 s, controls shown, 0.5 s, engine on and car released

  // ---- checkpoints and respawn -----------------------------------------------------------------
  void SavePoint(GameObject* savePoint);  // respawn point = its transform, moved 1 unit up
  void LoadCheckPoint();                  // HUD respawn, revive: car frozen, moved, then 0.3 s
  void ReControlCar();                    // buttons and default cameras back, car released
  void HideLater(GameObject* obj, float delay);  // hides obj after delay (a passed gate)

  // ---- coins -----------------------------------------------------------------------------------
  // The level's coins, each handed over at its start: while the magnet is on, every frame pulls
  // those still there, active and not picked (Coin::PullByMagnet).
  void AddMagnetCoin(Coin* coin);

  // ---- the car ---------------------------------------------------------------------------------
  // The pause pop-up: true freezes the car and stops the timer; false gives back exactly the state
  // from before the pause (a pause during the countdown or a respawn does not release the car).
  void PauseCar(bool pause);
  void HoldCar(bool hold);  // the level flow's own freeze and release (crash, respawn, finish)
  void ActionControlCanvas(bool show);  // shows or hides controlCanvas

  // ---- crashes and failures --------------------------------------------------------------------
  void CrashCar();                 // fail zone or obstacle: ignored unless checkCrash
  void ShowRevive();               // revive offer while MaxRevive allows, else OUT_OF_ROAD
  void FailLevel(FAIL_TYPE type);  // ignored once the run is won or has already failed
  void ShowFail();                 // the fail pop-up for TIME_UP, OUT_OF_ROAD and STUCK

  // ---- the finish ------------------------------------------------------------------------------
  bool CrossFinishLine();      // the finish line: buttons hidden, timer stopped, run won; false
                               // when the run had already ended (once per run)
  Routine FinishLevel();       // freeze, 1 s, record and save, announcements, completion pop-up
  void ShowComplete();         // the completion pop-up
  void StartFinishSequence();  // runs FinishLevel once per run (the vehicle's finish mode)

  // ---- after the run (result pop-ups) ----------------------------------------------------------
  void Replay();        // the level just played again (its id and mode), by a scene reload
  void PlayNext();      // the level the record now points to (the next one after a finish)
  void BackToGarage();  // the garage scene

  // ---- hooks -----------------------------------------------------------------------------------
  void Awake() override;      // becomes Instance
  void OnEnable() override;   // pauses coinParticle
  void Start() override;      // time scale, pop-ups hidden, PrepareLevel and StartLevel
  void Update() override;     // the magnet's pull on the coins
  void OnDestroy() override;  // lets go of Instance
  ~LevelController() override;

 private:
  struct CarState {  // what the pause pop-up gives back on resume
    bool frozen = true;
    bool engineRunning = false;
    bool playerControl = false;
    bool countTime = false;
    bool checkCrash = false;
  };
  CarState CurrentCarState() const;
  void ApplyCarState(const CarState& s);
  void ReleaseCar();                       // engine on and car unfrozen at the end of the countdown
  void FailBuild(const std::string& why);  // clear message, then the garage
  GameObject* LevelRoot() const;           // the built level ("Level"), or null

  bool finished_ = false;
  bool runEnded_ = false;
  bool finishStarted_ = false;
  bool menuPaused_ = false;
  CarState beforePause_;
  std::vector<Ref<Coin>> coins_;  // in the order they started
};
