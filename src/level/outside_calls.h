#pragma once
// The level flow's calls into the other areas (HUD, audio, advertising, cameras), each skipped
// when its target does not exist, in one place so the level code reads as its design does.

#include <string>

class DashboardDisplay;
class Engine;
class GameObject;
class Transform;
class VehicleController;

// ==== HUD ========================================================================================
void HudActiveButton(DashboardDisplay* dashboard, bool active);  // its four buttons
DashboardDisplay* FindDashboard(Engine& engine);                 // the scene's HUD, or null

// ==== Audio ======================================================================================
enum class LevelClip { Countdown, Impact, Fail };
void AudioScaleMusic(float scale);
void AudioPlay(LevelClip clip);  // once, not looped
void AudioEngineStart();
void AudioFinish();
void AudioCheckpoint();
void AudioStar();
void AudioListenTo(GameObject* target);  // the listener follows it ("Trip_Camera")

// ==== Advertising ================================================================================
bool AdsHideApp();                            // a full-screen advertisement hides the game
void AdsShowInter(const std::string& place);  // no continuation

// ==== Cameras ====================================================================================
bool LevelRigExists();
void CamerasCheckCamera(bool on);  // both cameras' checkCamera flags
void CamerasSetDefault();          // both back to their default view
void LevelRigInit(VehicleController& vehicle);
void TripCameraInit(VehicleController& vehicle);
void CamerasFinishDrift();        // both stop following the car
void CamerasFinishLevelCamera();  // both take the finish view
void BuildLevelCameraRig(Engine& engine, GameObject& levelRoot);
void AttachTrackCameraZones(GameObject& trackRoot);

// ==== Texts ======================================================================================
std::string LevelText(const char* key, const char* fallback);  // in the player's language
