#pragma once
// DashboardDisplay: the HUD of a level run. It shows the time left and the speed, starts the
// timer when the player first accelerates, fails the level when the time runs out, and carries
// the magnet (by rewarded advertisement), nitro, respawn and pause buttons.
//
// The HUD sets itself up once per run, as soon as the level controller has built its level
// (the HUD is created with the scene, before the level exists). Once the run has ended (failed
// or won) its buttons stay hidden, so a finished or failed run cannot be respawned.

#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"

class GameObject;
class LevelController;
class Text;
class VehicleController;

class DashboardDisplay : public Component {
 public:
  // ---- set by the HUD builder ------------------------------------------------------------------
  bool start = false;           // the timer has started (first throttle of the run)
  Ref<Text> txtTime;            // time left, "mm:ss:fff"
  Ref<Text> KMHLabel;           // speed in whole km/h
  Ref<GameObject> btnNOS;       // nitro
  Ref<GameObject> btnRespawn;   // back to the last checkpoint
  Ref<GameObject> btnMagnet;    // magnet by rewarded advertisement
  Ref<GameObject> btnSettings;  // pause
  Ref<GameObject> magnetGlow;   // the magnet button's animation: shown while the magnet is on
  Ref<LevelController> _level;  // the level controller; found in the scene when empty

  // ---- buttons ---------------------------------------------------------------------------------
  void ActiveButton(bool active);  // the four buttons together; never shown once the run ended
  void OnPause();                  // the pause pop-up
  void OnClickMagnet();            // rewarded advertisement "Magnet_ingame"
  void OnClickCheckPoint();        // respawn at the last checkpoint (while the run goes on)
  void OnRewardAds(bool isDone);   // the ad controller's reward event: the magnet on

  // ---- the timer -------------------------------------------------------------------------------
  void CountTime(float dt);              // adds dt to the run's time; TIME_UP past the limit
  static std::string TimeText(float s);  // 90.5 -> "01:30:500"
  bool isSetUp() const { return static_cast<bool>(setUpFor_); }  // set up for a level

  // ---- hooks -----------------------------------------------------------------------------------
  void OnEnable() override;    // listens to the ad controller; sets up if the level is built
  void OnDisable() override;   // stops listening
  void LateUpdate() override;  // after the frame: throttle start, speed, time

 private:
  void SetUp(LevelController& level);  // once per level controller
  LevelController* Level();            // _level, or the scene's
  bool RunOver();                      // the run failed, or crossed the finish line
  VehicleController* Vehicle() const;  // the player vehicle, or null

  ObjectId setUpFor_;             // the level controller the HUD was last set up for
  SubscriptionId rewardSub_ = 0;  // on the ad controller's reward event
};
