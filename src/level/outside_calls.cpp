/*
 * Forwards the level code's calls to the HUD, audio, ads and camera classes, so that code need not
 * include their headers or test for their managers. Where a manager or object is tested here and
 * found absent, the call does nothing, or answers false if it returns a bool. The calls into
 * level_cameras are passed straight on without a test.
 */
#include "level/outside_calls.h"

#include "ads/ads_controller.h"
#include "audio/audio_controller.h"
#include "audio/audio_listener_target.h"
#include "camera/camera_controller.h"
#include "camera/level_cameras.h"
#include "camera/trip_camera_controller.h"
#include "hud/dashboard_display.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/i18n/i18n.h"

// Each call waits here for its area's class; until that lands the call is skipped, exactly as
// for a manager that is absent from the scene.

void HudActiveButton(DashboardDisplay* dashboard, bool active) {
  if (dashboard) dashboard->ActiveButton(active);
}
DashboardDisplay* FindDashboard(Engine& engine) {
  return engine.FindObjectOfType<DashboardDisplay>(true);
}

void AudioScaleMusic(float scale) {
  if (AudioController::Instance) AudioController::Instance->ScaleMusic(scale);
}
void AudioPlay(LevelClip clip) {
  AudioController* audio = AudioController::Instance;
  // Must come before the switch, as the clips themselves are members of the controller.
  if (!audio) return;
  // There is no default case, so a LevelClip value added later plays nothing until it gets its own
  // case.
  switch (clip) {
    case LevelClip::Countdown:
      audio->Play(audio->countdown, false);
      break;
    case LevelClip::Impact:
      audio->Play(audio->impact, false);
      break;
    case LevelClip::Fail:
      audio->Play(audio->fail, false);
      break;
  }
}
void AudioEngineStart() {
  if (AudioController::Instance) AudioController::Instance->EngineStart();
}
void AudioFinish() {
  if (AudioController::Instance) AudioController::Instance->Finish();
}
void AudioCheckpoint() {
  if (AudioController::Instance) AudioController::Instance->Checkpoint();
}
void AudioStar() {
  if (AudioController::Instance) AudioController::Instance->Star();
}
void AudioListenTo(GameObject* target) {
  // A null target makes no call, so the listener keeps the target it had.
  if (target) AudioListenerTarget::LookTarget(&target->transform());
}

bool AdsHideApp() {
  return AdsController::Instance && AdsController::Instance->hideApp;
}
void AdsShowInter(const std::string& place) {
  // Nothing is returned, so FailLevel and FinishLevel carry on the same way whether or not an ad
  // appears.
  if (AdsController::Instance) AdsController::Instance->ShowInter(place, nullptr);
}

bool LevelRigExists() {
  return CameraController::instance != nullptr;
}
void CamerasCheckCamera(bool on) {
  LevelCamerasCheckCamera(on);
}
void CamerasSetDefault() {
  LevelCamerasSetDefault();
}
void LevelRigInit(VehicleController& vehicle) {
  // This and TripCameraInit test different controllers, so either camera can be set up when the
  // other is absent.
  if (CameraController::instance) CameraController::instance->Init(&vehicle);
}
void TripCameraInit(VehicleController& vehicle) {
  if (Trip_CameraController::Instance) Trip_CameraController::Instance->Init(&vehicle);
}
void CamerasFinishDrift() {
  LevelCamerasFinishDrift();
}
void CamerasFinishLevelCamera() {
  LevelCamerasFinishLevelCamera();
}
void BuildLevelCameraRig(Engine& engine, GameObject& levelRoot) {
  BuildLevelCameras(engine, levelRoot);
}
void AttachTrackCameraZones(GameObject& trackRoot) {
  AttachCameraZones(trackRoot);
}

std::string LevelText(const char* key, const char* fallback) {
  std::string text = Tr(key);
  // Tr hands back the key itself when it has no text for it, and comparing with a std::string
  // compares the characters, not the pointers. So "race.cannot_build_title" without a translation
  // shows "LEVEL UNAVAILABLE".
  return text == key ? std::string(fallback) : text;  // a key no language has yet
}
