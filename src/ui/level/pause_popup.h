#pragma once
// The pause screen of a level run: the car and the level timer stop and the driving controls
// hide while it shows; resume gives back the car exactly as it was before the pause.

#include "ui/popup_base.h"

class pupPause : public PopupBase {
 public:
  void OnContinue();  // closes the screen and resumes the car
  void OnReplay();    // the level again, then an interstitial
  void OnHome();      // the garage, then an interstitial

  void OnEnable() override;   // the car paused, controls hidden, medium rectangle
  void OnDisable() override;  // controls shown again, rectangle hidden

 private:
  bool paused_ = false;         // this screen holds the car
  bool controlsShown_ = false;  // the driving controls showed when it opened
  void Resume();
};
