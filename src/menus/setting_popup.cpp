/*
 * Edits the save record held in _player and redraws the settings screen from it. Each change
 * handler plays the click, puts the new value in the record, saves it and calls Refresh, so the
 * buttons show what the record holds and keep no state of their own. Without a record the handlers
 * still click but change nothing.
 */
#include "menus/setting_popup.h"

#include "audio/audio_controller.h"
#include "game/game_controller.h"
#include "game/utility.h"
#include "menus/ads_bridge.h"
#include "menus/menu_layout.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

namespace {
void ClickSound() {
  if (AudioController::Instance) AudioController::Instance->Click();
}
}  // namespace

void pupSetting::OnEnable() {
  PopupBase::OnEnable();
  if (!_player) return;
  // False leaves the music volume alone: opening the screen only redraws, and OnChangeMusic is the
  // one caller that passes true.
  Refresh(false);
  menu_ads::ShowMrecDefault();
}

void pupSetting::OnDisable() {
  PopupBase::OnDisable();
  menu_ads::HideMrecDefault();
}

void pupSetting::OnChangeSound(bool isActive) {
  ClickSound();
  if (!_player) return;
  _player->sound = isActive;
  Utility::SaveGameData(*_player);
  Refresh(false);
}

void pupSetting::OnChangeMusic(bool isActive) {
  ClickSound();
  if (!_player) return;
  _player->music = isActive;
  Utility::SaveGameData(*_player);
  Refresh(true);
}

void pupSetting::OnChangeController(int driveType) {
  ClickSound();
  if (!_player) return;
  // A value other than 0 or 1 keeps the current driveType; the save and the redraw still run.
  if (driveType == 0) _player->driveType = VehicleControlKind::SteeringWheel;
  if (driveType == 1) _player->driveType = VehicleControlKind::TouchButtons;
  Utility::SaveGameData(*_player);
  Refresh(false);
}

void pupSetting::OnChangeDriveDirect(int driveDirect) {
  ClickSound();
  if (!_player) return;
  // Only the two sides exist; anything else would reach the HUD as an unknown layout.
  if (driveDirect != 0 && driveDirect != 1) return;
  _player->driveDirect = static_cast<PlayerModel::DriveDirect>(driveDirect);
  Utility::SaveGameData(*_player);
  Refresh(false);
}

void pupSetting::Refresh(bool setMusicVolume) {
  PlayerModel* p = _player.get();
  if (!p) return;
  if (btnSoundOn) btnSoundOn->gameObject().SetActive(p->sound);
  if (btnSoundOff) btnSoundOff->gameObject().SetActive(!p->sound);
  if (btnMusicOn) btnMusicOn->gameObject().SetActive(p->music);
  if (btnMusicOff) btnMusicOff->gameObject().SetActive(!p->music);
  if (setMusicVolume && AudioController::Instance)
    AudioController::Instance->setMusicVolume(p->music ? 1.f : 0.f);
  Mark(btnButton, p->driveType == VehicleControlKind::TouchButtons);
  Mark(btnSteering, p->driveType == VehicleControlKind::SteeringWheel);
  Mark(btnDriveLeft, p->driveDirect == PlayerModel::DriveDirect::Left);
  Mark(btnDriveRight, p->driveDirect == PlayerModel::DriveDirect::Right);
}

// A missing button, child or image is passed over, so a scene may leave out some of the choices.
void pupSetting::Mark(const Ref<Button>& button, bool on) {
  if (!button) return;
  Transform* first = button->transform().GetChild(0);
  if (!first) return;
  if (Image* image = first->gameObject().GetComponent<Image>())
    menu_layout::ShowMarked(*image, on ? bgOn : bgOff, on);
}
