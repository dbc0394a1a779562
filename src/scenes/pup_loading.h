#pragma once
// The loading pop-up. At start-up it loads the first content scene, fills its bar (30 s of
// normal progress, fifty times faster once the ad networks have reported or there is no
// network), cycles tips, and hands over to the game controller's first-run questions once the
// scene is in and the bar is full. Later it is only a cover during scene swaps.

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "ui/popup_base.h"

class GameObject;
class Image;
class Text;

class pupLoading : public PopupBase {
 public:
  // ---- fields ---------------------------------------------------------------------------------
  bool timerLoad = true;            // the start-up progress is still running
  Ref<Image> imgFill;               // the bar; its parent is hidden when the progress completes
  std::vector<std::string> lstTip;  // tips shown in turn
  Ref<Text> txtTip;                 // the tip line
  Ref<GameObject> _mainIcon;        // turned a step at each percentage update
  Ref<Text> txtPercent;             // "N%"
  Ref<GameObject> precent;          // holder of the percentage, hidden when complete
  float _timeStep = 0.05f;          // seconds between percentage updates
  float _oneStepAngle = -15;        // degrees the icon turns per update
  float _startTime = 0;             // game time of the last percentage update
  int precentLoading = 0;           // shown percentage, 0..100
  std::string startScene;           // the first content scene
  float targetLoad = 0;             // at 1 or more the bar runs at speedLoad
  float maxTimeLoad = 30;           // seconds of normal progress for the whole bar
  float speedLoad = 50;             // speed factor once targetLoad >= 1
  int currentTip = 0;               // index of the tip shown
  bool loaded = false;              // the start scene reported success
  float currentTime = 0;            // seconds since the last tip change
  float currentTimeLoad = 0;        // progress, seconds

  // ---- operations -----------------------------------------------------------------------------
  void CancelLoadAd();            // stop waiting for the app-open ad, drop the ad cover
  float TimeLoadOpenAds() const;  // the remote setting; 5 without a game controller

  // ---- hooks ----------------------------------------------------------------------------------
  void OnEnable() override;  // each showing: the ad controller's app-open wait
  void Start() override;     // once per run: offline check, then the first content load
  void Update() override;    // bar, hand-over, tips, percentage

 private:
  Routine LoadStartScene();
  void FinishStartUp();  // bar and percentage away, then the hand-over (once: timerLoad)
};
