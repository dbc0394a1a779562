// A whole-game headless run of the level road through the screens a player touches: the level
// select's item, the countdown, the HUD's pause and resume, the completion screen's next button.

#include <gtest/gtest.h>

#include "bot/autopilot.h"
#include "game/catalog_records.h"
#include "game/data_manager.h"
#include "game/game_controller.h"
#include "hud/dashboard_display.h"
#include "level/level_controller.h"
#include "level/level_helper.h"
#include "level/track_format.h"
#include "platform/app/settings.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "scenes/scene_registry.h"
#include "scenes/shell_test_support.h"
#include "ui/level/result_popups.h"
#include "ui/level/select_level.h"
#include "ui/ui_manager.h"

namespace {

bool Shown(const Ref<PopupBase>& popup) {
  return popup && popup->gameObject().activeInHierarchy();
}

// The button under `root` at `path`, pressed as a finger would; false when it cannot be.
bool Press(GameObject* root, const char* path) {
  Transform* t = root ? root->transform().Find(path) : nullptr;
  Button* button = t ? t->gameObject().GetComponent<Button>() : nullptr;
  if (!button || !button->IsInteractable() || !button->gameObject().activeInHierarchy())
    return false;
  button->Press();
  return true;
}

TEST(HudLevelRoad, FromTheLevelSelectThroughPauseToTheNextLevel) {
  ShellWorld world;
  Engine& engine = world.engine;
  PlayerModel seed;  // past the first-run questions, straight to the garage
  seed.chooseLang = true;
  seed.chooseAge = true;
  seed.firstStart = false;
  Utility::SaveGameData(seed);
  RegisterStuntlineScenes(engine);
  engine.scenes().LoadSceneAsync("0_SplashScene");
  engine.RunUntil([] { return GameController::Instance && DataManager::Instance; }, 20);
  engine.RunSeconds(40);
  ASSERT_NE(UIManager::Instance, nullptr);
  UIManager& ui = *UIManager::Instance;

  // The level select, and a tap on level 1.
  ui.ShowLevel();
  engine.RunSeconds(0.6f);
  auto* select = dynamic_cast<pupSelectLevel*>(ui.Level.get());
  ASSERT_NE(select, nullptr);
  ASSERT_GT(select->levelContent->transform().childCount(), 0);
  LevelItem* first =
      select->levelContent->transform().GetChild(0)->gameObject().GetComponent<LevelItem>();
  ASSERT_TRUE(first->unlocked());
  first->btnSelectLevel->Press();
  ASSERT_TRUE(engine.RunUntil(
      [] {
        return LevelController::Instance &&
               Vehicles(LevelController::Instance->engine()).playerVehicle();
      },
      10));
  LevelController* level = LevelController::Instance;
  EXPECT_EQ(level->currentLevel, 1);
  ASSERT_TRUE(engine.RunUntil([&] { return Shown(ui.CountDownPlay); }, 3));

  // The HUD, once the car is released: pause and resume through its buttons.
  engine.RunSeconds(5);
  DashboardDisplay* hud = level->dashboard.get();
  ASSERT_NE(hud, nullptr);
  ASSERT_TRUE(hud->isSetUp());
  ASSERT_TRUE(Press(hud->btnSettings.get(), "Button"));
  engine.RunSeconds(0.5f);
  ASSERT_TRUE(Shown(ui.Pause));
  EXPECT_FALSE(level->countTime);
  ASSERT_TRUE(Press(&ui.Pause->gameObject(), "Frame/Panel/btnContinue"));
  engine.RunSeconds(0.5f);
  EXPECT_FALSE(Shown(ui.Pause));
  EXPECT_TRUE(level->countTime);

  // The autopilot to the line; the completion screen pays on opening, then leads on.
  TrackLoad load = LoadTrack(FindAssetsDir() / level->levelModel->trackFile);
  ASSERT_TRUE(load.track);
  Autopilots(engine).Drive(load.track->drivingLine, level->transform().Find("Level/Track"));
  const int goldBefore = GameController::Instance->_player.currentGold;
  ASSERT_TRUE(engine.RunUntil([&] { return level->finished(); }, level->levelModel->levelTime));
  EXPECT_FALSE(hud->btnSettings->activeSelf()) << "no pause or respawn after the line";
  ASSERT_TRUE(engine.RunUntil([&] { return Shown(ui.Complete); }, 10));
  auto* complete = dynamic_cast<pupComplete*>(ui.Complete.get());
  ASSERT_NE(complete, nullptr);
  EXPECT_EQ(GameController::Instance->_player.currentGold, goldBefore + complete->netEarning);
  EXPECT_EQ(complete->netEarning, LevelHelper::collectGold(*level->levelModel, level->timeLevel));
  ASSERT_TRUE(engine.RunUntil([&] { return complete->btnNext->interactable; }, 5));
  // The old controller is known by reference: the fresh one may be made where it was freed.
  const Ref<LevelController> old(level);
  complete->btnNext->Press();
  ASSERT_TRUE(engine.RunUntil([&] { return LevelController::Instance && !old; }, 10));
  EXPECT_EQ(LevelController::Instance->currentLevel, 2);
}

}  // namespace
