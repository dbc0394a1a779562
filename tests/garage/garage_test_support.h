#pragma once
// The whole game run headless up to the garage screen: the real scenes on the virtual clock, the
// save record in an in-memory store (optionally seeded), the small catalog. Purchases are made
// with programmatic clicks on the garage screen's real buttons.

#include <memory>
#include <optional>
#include <string>

#include "../scenes/shell_test_support.h"
#include "game/catalog.h"
#include "game/game_controller.h"
#include "game/local_config.h"
#include "game/utility.h"
#include "garage/garage_controller.h"
#include "garage/pup_garage.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "scenes/scene_registry.h"
#include "ui/ui_manager.h"

class GarageWorld : public ShellWorld {
 public:
  // Seeds the store with `record` (first-run questions answered, so the start goes straight on).
  explicit GarageWorld(std::optional<PlayerModel> record = std::nullopt) {
    PlayerModel seed = record ? *record : PlayerModel{};
    seed.chooseLang = seed.chooseAge = true;
    Utility::SaveGameData(seed);
    // The shipped catalog: the garage's lists need its breadth (every price type, many items).
    if (GameCatalog().catalog) catalog = std::make_shared<Catalog>(*GameCatalog().catalog);
    RegisterStuntlineScenes(engine, catalog);
  }

  // From the splash until the garage screen is up over the showroom.
  bool Start(float maxSeconds = 90) {
    engine.scenes().LoadSceneAsync(LocalConfig::sceneName[0], LoadSceneMode::Single);
    for (float t = 0; t < maxSeconds; t += 0.5f) {
      engine.RunSeconds(0.5f);
      UIManager* ui = UIManager::Instance;
      if (ui && ui->Daily && ui->Daily->gameObject().activeSelf())
        ui->InitGarage();  // as closing it
      if (GarageController::Instance && garage() && garage()->gameObject().activeInHierarchy()) {
        engine.RunSeconds(1);  // lists popped in, focus moves done
        return true;
      }
    }
    return false;
  }

  PupGarage* garage() const {
    return UIManager::Instance ? dynamic_cast<PupGarage*>(UIManager::Instance->Garage.get())
                               : nullptr;
  }
  PlayerModel& player() const { return GameController::Instance->_player; }
  GameObject& screen() const { return garage()->gameObject(); }
  Button* button(const std::string& path) const { return FindButton(screen(), path); }
  bool Click(const std::string& path) {
    Button* b = button(path);
    const bool clicked = b && ClickButton(b);
    engine.RunFrames(2);
    return clicked;
  }

  // Child `index` of a list's content (an item view), its button.
  template <class ListT>
  Button* Item(ListT* list, int index) const {
    GameObject* item = list ? list->ChildAt(index) : nullptr;
    return item ? item->GetComponent<Button>() : nullptr;
  }
  template <class ListT>
  bool ClickItem(ListT* list, int index) {
    const bool clicked = ClickButton(Item(list, index));
    engine.RunFrames(2);
    return clicked;
  }

  // The confirmation pop-up's confirm button, once the pop-up is up.
  Button* ConfirmButton() const {
    if (!UIManager::Instance || !UIManager::Instance->TextNotify) return nullptr;
    GameObject& popup = UIManager::Instance->TextNotify->gameObject();
    return popup.activeInHierarchy() ? FindButton(popup, "btnConfirm") : nullptr;
  }

  // The stage car's body renderer: what the showroom shows.
  MeshRenderer* StageBody() const {
    GameObject* car =
        GarageController::Instance ? GarageController::Instance->carInstance.get() : nullptr;
    Transform* body = car ? car->transform().Find("Body") : nullptr;
    return body ? body->gameObject().GetComponent<MeshRenderer>() : nullptr;
  }
  Color StageColor() const {
    MeshRenderer* body = StageBody();
    return body && body->sharedMaterial() ? body->sharedMaterial()->color : Color::clear();
  }
  std::string StagePattern() const {
    MeshRenderer* body = StageBody();
    return body && body->sharedMaterial() ? body->sharedMaterial()->texture : "<none>";
  }

  int StoredCoins() {
    std::optional<PlayerModel> stored = Stored();
    return stored ? stored->currentGold : -1;
  }

  std::shared_ptr<Catalog> catalog;
};

// A record with coins and, optionally, more owned cars; car 1 is current.
inline PlayerModel RecordWith(int coins) {
  PlayerModel p;
  p.currentGold = coins;
  return p;
}

// Index in its list of the first catalog entry of that price type; -1 when there is none.
inline int FirstCar(const Catalog& c, PRICE_TYPE type) {
  for (size_t i = 0; i < c.cars.listCars.size(); ++i)
    if (c.cars.listCars[i].unlockType == type) return static_cast<int>(i);
  return -1;
}
inline int FirstItem(const CustomDatas& list, PRICE_TYPE type) {
  for (size_t i = 0; i < list.listItems.size(); ++i)
    if (list.listItems[i].UnlockType == type) return static_cast<int>(i);
  return -1;
}
