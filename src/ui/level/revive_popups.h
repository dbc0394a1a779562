#pragma once
// The revive offer after a crash: ten seconds to watch a rewarded advertisement for a respawn at
// the last checkpoint; closing it, or letting the time run out, fails the level as OUT_OF_ROAD.
// A revive is granted only for a rewarded advertisement that completed.

#include <string>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "ui/popup_base.h"

class Button;
class LevelController;
class Text;

class pupReviveAds : public PopupBase {
 public:
  Ref<Text> txtTime;      // whole seconds left
  bool running = false;   // the countdown runs
  float timeRemain = 10;  // seconds
  float timeActive = 5;   // seconds before the close button shows
  Ref<Button> btnClose;
  Ref<LevelController> _level;

  void WatchAds();                // rewarded advertisement REVIVE, "Revive_level"
  void OnClose();                 // gives up: the level fails as OUT_OF_ROAD
  void Revive();                  // respawn, only after a completed advertisement
  void OnRewardAds(bool isDone);  // a completed REVIVE advertisement grants the revive
  bool reviveGranted() const { return granted_; }

  static int SecondsShown(float seconds);  // rounded to nearest, ties to even

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool granted_ = false;  // the advertisement of this offer completed
  SubscriptionId rewardSub_ = 0;
};

// Types its line into a text once, the first time its object is shown. It only writes: a revive
// comes from the offer's advertisement, never from this text.
class pupRevive : public Component {
 public:
  std::string freeChangeLocale = "TAKE ONE MORE CHANCE.";
  std::string localeKey;    // when set, the line is this key's text in the player's language
  float timeLapse = 0.05f;  // seconds per character
  Ref<Text> txtFreeChange;

  void Start() override;

 private:
  Routine TypeText();
};
