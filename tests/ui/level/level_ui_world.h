#pragma once
// A headless level with the real level screens: the game controller with its record on an
// in-memory store, the small catalog driving the short test track, the advertising controller
// (no networks: tests report ad outcomes through its reward event), the UI canvas with the
// level pop-ups, and the level scene's controller object with the HUD.

#include <functional>
#include <memory>
#include <vector>

#include "ads/ads_controller.h"
#include "car/car_controller.h"
#include "game/catalog_records.h"
#include "game/data_manager.h"
#include "game/game_controller.h"
#include "game/utility.h"
#include "hud/dashboard_display.h"
#include "hud/level_hud.h"
#include "level/level_controller.h"
#include "level/level_test_support.h"
#include "level/track_builder.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "scenes/shell_test_support.h"
#include "ui/level/level_popups.h"
#include "ui/ui_manager.h"

class LevelUiWorld {
 public:
  explicit LevelUiWorld(const std::function<void(PlayerModel&)>& seed = {}) {
    StartTestGame(engine(), seed, game, data);
    ads = BuildAdsController(engine());
    {
      Engine::ConstructionScope scope(engine());
      canvas = CreateUiObject(engine(), "UICanvas", nullptr);
      UiRect(*canvas).SetSizeDelta({1920, 1080});
      ui = canvas->AddComponent<UIManager>();
      GameObject* blur = CreateUiObject(engine(), "BlurUI", canvas.get());
      blur->SetActive(false);
      ui->BlurUI = blur;
      ui->UIDrag = CreateUiObject(engine(), "UIDrag", canvas.get());
      BuildLevelPopups(engine(), *canvas, *ui);
      // A plain cover: showing it is how a level start (or a scene swap) is seen here.
      GameObject* cover = CreateUiObject(engine(), "Loading", canvas.get());
      ui->Loading = cover->AddComponent<PopupBase>();
    }
    engine().RunFrames(1);
    ui->HidePopup(false);
  }

  Engine& engine() { return world.engine; }
  PlayerModel& player() { return game->_player; }

  // The level scene's controller object with the HUD; its Start (the next frame) builds the
  // level.
  LevelController* StartLevel() {
    GameObject* root = engine().CreateObject("LevelController");
    root->AddComponent<CarController>();
    level = root->AddComponent<LevelController>();
    hud = BuildLevelHud(engine(), *root);
    engine().RunFrames(1);
    return level;
  }

  void RunCountdown() { engine().RunSeconds(5.7f); }
  VehicleController* car() { return Vehicles(engine()).playerVehicle(); }
  void Gas(bool on) { Vehicles(engine()).onScreen.gas = on; }
  bool Shown(const Ref<PopupBase>& popup) { return popup && popup->gameObject().activeSelf(); }

  // A rewarded advertisement's outcome, as the ad controller reports it.
  void AdEnded(bool completed) { ads->OnRewardComplete.Raise(completed); }

  template <class T>
  T* Popup(Ref<PopupBase> UIManager::*field) {
    return dynamic_cast<T*>((ui.get()->*field).get());
  }

  // The button of that name under a pop-up, pressed as a finger would.
  static bool Press(PopupBase* popup, const char* path) {
    Transform* t = popup ? popup->transform().Find(path) : nullptr;
    Button* button = t ? t->gameObject().GetComponent<Button>() : nullptr;
    if (!button || !button->IsInteractable() || !button->gameObject().activeInHierarchy())
      return false;
    button->Press();
    return true;
  }

  ShellWorld world;
  GameController* game = nullptr;
  DataManager* data = nullptr;
  AdsController* ads = nullptr;
  Ref<GameObject> canvas;
  Ref<UIManager> ui;
  LevelController* level = nullptr;
  DashboardDisplay* hud = nullptr;
};
