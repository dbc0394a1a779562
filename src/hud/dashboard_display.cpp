/*
 * Runs the level HUD from LateUpdate: it sets itself up for each new level controller, waits for
 * the first throttle or boost, then counts the time and fails the level when none is left. The
 * elapsed time and the magnet flag live on the level controller and its model, while the HUD keeps
 * only whether the timer has started and which controller it was set up for. The magnet button
 * asks for an advertisement, and the result comes back later through the reward subscription held
 * while the HUD is enabled.
 */
#include "hud/dashboard_display.h"

#include <chrono>

#include "game/catalog_records.h"
#include "game/game_controller.h"
#include "hud/dashboard_position.h"
#include "hud/hud_calls.h"
#include "level/level_controller.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/number_format.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "ui/ui_manager.h"

namespace {

constexpr float kStartInput = 0.1f;  // throttle (at least) or boost (above) that starts the timer

void SetShown(const Ref<GameObject>& obj, bool on) {
  if (obj) obj->SetActive(on);
}

}  // namespace

// ---- buttons -----------------------------------------------------------------------------------

void DashboardDisplay::ActiveButton(bool active) {
  // A run that has ended keeps its buttons hidden: a respawn would hand a failed or finished
  // run its car back.
  if (active && RunOver()) active = false;
  SetShown(btnMagnet, active);
  SetShown(btnNOS, active);
  SetShown(btnRespawn, active);
  SetShown(btnSettings, active);
}

void DashboardDisplay::OnPause() {
  if (UIManager::Instance) UIManager::Instance->ShowPause();
}

void DashboardDisplay::OnClickMagnet() {
  AdsShowReward(ADTYPE::MAGNET_INGAME, "Magnet_ingame");
}

void DashboardDisplay::OnClickCheckPoint() {
  LevelController* level = Level();
  // Checked here as well as in ActiveButton, so a call that arrives after the run has ended still
  // cannot load the checkpoint.
  if (!level || level->runEnded() || level->finished()) return;
  level->LoadCheckPoint();
}

void DashboardDisplay::OnRewardAds(bool isDone) {
  // The reward event is not tied to one placement, so a finished advertisement for something else
  // must not switch the magnet on.
  if (!isDone || !GameController::Instance || !RewardIsFor(ADTYPE::MAGNET_INGAME)) return;
  LevelController* level = Level();
  if (!level || !level->levelModel) return;
  level->levelModel->magnet = true;
  SetShown(magnetGlow, true);
}

// ---- the timer ---------------------------------------------------------------------------------

std::string DashboardDisplay::TimeText(float s) {
  return FormatLevelTime(s);
}

// Time left of exactly 0 still counts as in time. With a limit of 90 and 89.99 used, a frame of
// 0.02 leaves -0.01 and fails the level; the label then keeps its last text and never shows a
// negative time.
void DashboardDisplay::CountTime(float dt) {
  LevelController* level = Level();
  if (!level || !level->levelModel) return;
  level->timeLevel += dt;
  float left = level->levelModel->levelTime - level->timeLevel;
  if (left < 0) {
    level->FailLevel(FAIL_TYPE::TIME_UP);
    return;
  }
  if (txtTime) txtTime->text = TimeText(left);
}

// ---- hooks -------------------------------------------------------------------------------------

void DashboardDisplay::OnEnable() {
  // The guard prevents a second subscription while one is held, which would handle each reward
  // twice.
  if (!rewardSub_) rewardSub_ = AdsOnReward([this](bool done) { OnRewardAds(done); }, this);
  LevelController* level = Level();
  if (level && level->levelModel && setUpFor_ != level->id()) SetUp(*level);
}

void DashboardDisplay::OnDisable() {
  AdsOffReward(rewardSub_);
}

// The level model must exist, as it is read without a test; both callers check it first. Storing
// the id is what keeps LateUpdate from repeating the setup each frame and resetting the timer
// start.
void DashboardDisplay::SetUp(LevelController& level) {
  setUpFor_ = level.id();
  start = false;
  SetShown(magnetGlow, level.levelModel->magnet);
  if (txtTime) txtTime->text = TimeText(level.levelModel->levelTime);
  if (KMHLabel) KMHLabel->text = "00";
  // ActiveButton still asks RunOver, so a HUD set up for a run that has already ended leaves the
  // buttons hidden.
  ActiveButton(true);
  const Application& app = engine().application();
  if (btnMagnet && DashboardPosition::IsNarrow(static_cast<float>(app.screenWidth),
                                               static_cast<float>(app.screenHeight)))
    btnMagnet->transform().SetLocalScale({0.7f, 0.7f, 1});
}

void DashboardDisplay::LateUpdate() {
  LevelController* level = Level();
  // The HUD exists before the level controller has built its level; it sets up once that is
  // done, and once for each level controller (a replay brings a fresh one).
  if (level && level->levelModel && setUpFor_ != level->id()) SetUp(*level);
  // Whoever else hides them, the buttons never outlast the run.
  if (RunOver() && btnSettings && btnSettings->activeSelf()) ActiveButton(false);
  VehicleController* vehicle = Vehicle();
  // Without a player vehicle neither the speed nor the timer moves on.
  if (!vehicle) return;
  // A throttle of exactly 0.1 starts the timer, a boost has to exceed it. Once set, start stays
  // true until the next SetUp, so letting go of the throttle does not stop the clock.
  if (!start && (vehicle->inputs.throttle >= kStartInput || vehicle->inputs.boost > kStartInput)) {
    start = true;
    // Stamps the start of the run on the model as UTC time in whole seconds since the epoch.
    if (level && level->levelModel)
      level->levelModel->currentTime =
          std::chrono::duration_cast<std::chrono::seconds>(engine().UtcNow().time_since_epoch())
              .count();
  }
  if (KMHLabel) KMHLabel->text = Format0(vehicle->speed());
  // Comes after the start check, so the frame that starts the timer is already counted. The
  // level's own countTime can hold the clock while the speed keeps updating.
  if (start && txtTime && level && level->countTime && isSetUp()) CountTime(time().deltaTime);
}

// No level controller counts as a run that is not over.
bool DashboardDisplay::RunOver() {
  LevelController* level = Level();
  return level && (level->runEnded() || level->finished());
}

// The found controller is kept in _level, and the scene's instance is looked up again only when
// that reference is empty.
LevelController* DashboardDisplay::Level() {
  if (!_level && LevelController::Instance) _level = LevelController::Instance;
  return _level.get();
}

VehicleController* DashboardDisplay::Vehicle() const {
  return Vehicles(engine()).playerVehicle();
}
