#pragma once
// pupSetting: the settings screen (sound, music, driving controls, driving-hand side). Each
// change is written to the save record and stored at once.

#include <string>

#include "platform/core/object.h"
#include "ui/popup_base.h"

class Button;

class pupSetting : public PopupBase {
 public:
  // ---- scene fields ---------------------------------------------------------------------------
  Ref<Button> btnSoundOn, btnSoundOff;  // shown while sound is on / off
  Ref<Button> btnMusicOn, btnMusicOff;  // shown while music is on / off
  Ref<Button> btnButton;                // touch-button controls (bound to OnChangeController(1))
  Ref<Button> btnSteering;              // steering-wheel controls (bound to OnChangeController(0))
  Ref<Button> btnDriveLeft, btnDriveRight;
  std::string bgOn = "ui/btn_choice_on";    // marked choice
  std::string bgOff = "ui/btn_choice_off";  // unmarked choice

  // ---- buttons --------------------------------------------------------------------------------
  void OnChangeSound(bool isActive);
  void OnChangeMusic(bool isActive);
  void OnChangeController(int driveType);  // 0: steering wheel, 1: touch buttons, else nothing
  void OnChangeDriveDirect(int driveDirect);

  // ---- hooks ----------------------------------------------------------------------------------
  void OnEnable() override;   // displays from the record, medium rectangle shown
  void OnDisable() override;  // medium rectangle hidden

 private:
  void Refresh(bool setMusicVolume);
  void Mark(const Ref<Button>& button, bool on);  // the button's first child image
};
