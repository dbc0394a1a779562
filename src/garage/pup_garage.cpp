/*
 * Runs the garage screen as a state machine: OnChangeState stores the state and passes it to the
 * lists, and the button handlers move between Main and the tabs. A tab is entered through
 * BeginTab, which first makes the car on the stage the player's current car; OnBack shows the
 * saved look again and returns to Main. SetActiveButton decides what the action spot offers, and a
 * buy click goes to the list that belongs to the current state. The car on the stage may differ
 * from the saved current car, so ownership is tested through StageCar.
 */
#include "garage/pup_garage.h"

#include "analytics/analytics_logger.h"
#include "audio/audio_controller.h"
#include "game/catalog_records.h"
#include "game/data_manager.h"
#include "game/local_config.h"
#include "game/player_model.h"
#include "garage/car_info.h"
#include "garage/garage_controller.h"
#include "garage/garage_util.h"
#include "garage/ui_list_car.h"
#include "garage/ui_list_custom.h"
#include "garage/ui_list_upgrade.h"
#include "hud/top_right.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

namespace {

void Click() {
  if (AudioController::Instance) AudioController::Instance->Click();
}

// Null when the button is missing or has no child of that name, so callers test the result.
GameObject* LockChild(const Ref<Button>& button) {
  if (!button) return nullptr;
  Transform* lock = button->transform().Find("Lock");
  return lock ? &lock->gameObject() : nullptr;
}

}  // namespace

// ---- BtnBuyCar ---------------------------------------------------------------------------------

void BtnBuyCar::SetBuyType(PRICE_TYPE priceType) {
  // Each call sets all four faces, so nothing of the previous type lingers. A type without a line
  // here, such as DAY, leaves the faces as they were.
  auto faces = [this](bool own, bool level, bool gold, bool ads) {
    if (image) image->SetEnabled(own);
    SetShown(BuyLevel, level);
    SetShown(BuyGold, gold);
    SetShown(BuyAds, ads);
  };
  if (priceType == PRICE_TYPE::LEVEL) faces(false, true, false, false);
  if (priceType == PRICE_TYPE::ADS) faces(true, false, false, true);
  if (priceType == PRICE_TYPE::GOLD) faces(true, false, true, false);
}

// ---- PupGarage ---------------------------------------------------------------------------------

void PupGarage::OnEnable() {
  PopupBase::OnEnable();
  if (PlayerModel* player = GaragePlayer()) {
    currentCar = player->currentCar;
    DataManager* data = GarageData();
    if (const CarModel* car = data ? data->GetCar(currentCar) : nullptr)
      if (carInfo) carInfo->SetCarInfo(*car);
  }
  // The ids are kept so that OnDisable can take off exactly these handlers. Otherwise each showing
  // of the screen would add another, and one tap would buy more than once.
  if (btnBuy) buySub_ = btnBuy->onClick.Subscribe([this] { OnClickBuy(); }, this);
  if (btnBuyAds) buyAdsSub_ = btnBuyAds->onClick.Subscribe([this] { OnClickBuy(); }, this);
  if (btnStart) startSub_ = btnStart->onClick.Subscribe([this] { ShowLevel(); }, this);
  // The buttons of an owned car first; the car list then sets them for the car it puts on the
  // stage, which may not be owned.
  SetActiveButton(true, GarageState::Main, PRICE_TYPE::GOLD);
  OnChangeState(GarageState::Main);
}

void PupGarage::OnDisable() {
  if (btnBuy) btnBuy->onClick.Unsubscribe(buySub_);
  if (btnBuyAds) btnBuyAds->onClick.Unsubscribe(buyAdsSub_);
  if (btnStart) btnStart->onClick.Unsubscribe(startSub_);
  buySub_ = buyAdsSub_ = startSub_ = 0;
  PopupBase::OnDisable();
}

// The showroom's id wins once a car has been loaded. Until then it is 0, and the id read from the
// save in OnEnable stands in.
int32_t PupGarage::StageCar() const {
  if (GarageController::Instance && GarageController::Instance->currentCar > 0)
    return GarageController::Instance->currentCar;
  return currentCar;
}

bool PupGarage::OwnsStageCar() const {
  const PlayerModel* player = GaragePlayer();
  return player && player->HasCar(StageCar());
}

// Relies on the highlight being the tab's first child, as BuildGaragePopup creates it.
void PupGarage::SetHighlight(const Ref<Button>& tab, bool on) {
  if (tab)
    if (Transform* highlight = tab->transform().GetChild(0)) highlight->gameObject().SetActive(on);
}

// Main puts out all three highlights, but a tab state only lights its own, so the tab handlers
// clear the others before calling this. The start button is hidden after the lists have reacted,
// so it ends up hidden in those three states whatever they did.
void PupGarage::OnChangeState(GarageState newState) {
  currentState = newState;
  if (uiListCar) uiListCar->OnChangeGarageState(newState);
  if (uiListColor) uiListColor->OnChangeGarageState(newState);
  if (uiListWheel) uiListWheel->OnChangeGarageState(newState);
  if (uiListDecal) uiListDecal->OnChangeGarageState(newState);
  if (uiListUpgrade) uiListUpgrade->OnChangeGarageState(newState);
  switch (newState) {
    case GarageState::Main:
      SetHighlight(btnColor, false);
      SetHighlight(btnDecal, false);
      SetHighlight(btnWheel, false);
      break;
    case GarageState::Color:
    case GarageState::Decal:
    case GarageState::Wheel:
      SetShown(btnStart, false);
      SetHighlight(newState == GarageState::Color   ? btnColor
                   : newState == GarageState::Decal ? btnDecal
                                                    : btnWheel,
                   true);
      break;
    default:
      break;
  }
}

// Outside Main, unlock decides only whether the buy button shows, and pType is not consulted.
void PupGarage::SetActiveButton(bool unlock, GarageState garageState, PRICE_TYPE pType) {
  if (garageState != GarageState::Main) {
    SetShown(btnStart, false);
    SetClickable(btnStart, false);
    SetShown(btnBuy, !unlock);
    SetClickable(btnBuy, !unlock);
    // The padlock belongs to cars that are for sale, so it is taken off when the button sells a
    // paint, decal or wheel set.
    if (GameObject* lock = LockChild(btnBuy)) lock->SetActive(false);
    // The upgrade state has no buy button of its own: its rows buy.
    if (garageState == GarageState::Upgrade) SetShown(btnBuy, false);
    if (ListButton)
      for (const auto& tab : ListButton->children()) tab->SetActive(true);
    return;
  }
  SetActiveButtonBuy(unlock, pType);
  // Tabs are offered only for an unlocked car, in line with BeginTab, which refuses a car the
  // player does not own.
  if (ListButton)
    for (const auto& tab : ListButton->children()) tab->SetActive(unlock);
}

// Start shows exactly when the car is unlocked; otherwise the price type picks one of buy, ads or
// level, and the helper hides the other two.
void PupGarage::SetActiveButtonBuy(bool unlock, PRICE_TYPE type) {
  SetShown(btnStart, unlock);
  SetClickable(btnStart, unlock);
  GameObject* lock = LockChild(btnBuy);
  auto set = [&](bool buy, bool ads, bool level) {
    SetShown(btnBuy, buy);
    SetClickable(btnBuy, buy);
    if (lock) lock->SetActive(buy);
    SetShown(btnBuyAds, ads);
    SetClickable(btnBuyAds, ads);
    SetShown(btnLevel, level);
  };
  if (unlock) {
    set(false, false, false);
  } else if (type == PRICE_TYPE::GOLD) {
    set(true, false, false);
    // Shown with its price either way; it takes a tap only when the coins suffice.
    const PlayerModel* player = GaragePlayer();
    DataManager* data = GarageData();
    const CarModel* car = data ? data->GetCar(StageCar()) : nullptr;
    // Narrows what the helper just enabled. With a price of 500, 500 coins enable the button and
    // 499 do not; a missing record or catalog entry also disables it.
    SetClickable(btnBuy, player && car && player->currentGold >= car->price);
  } else if (type == PRICE_TYPE::ADS) {
    set(false, true, false);
  } else if (type == PRICE_TYPE::LEVEL || type == PRICE_TYPE::DAY) {
    set(false, false, true);
  }
}

// Both the gold and the ads button end here, and the state alone picks the list. Upgrade has no
// case because its rows call their list directly.
void PupGarage::OnClickBuy() {
  switch (currentState) {
    case GarageState::Main:
      if (uiListCar) uiListCar->OnBuyCar();
      break;
    case GarageState::Color:
      if (uiListColor) uiListColor->OnBuyColor();
      break;
    case GarageState::Decal:
      if (uiListDecal) uiListDecal->OnBuyDecal();
      break;
    case GarageState::Wheel:
      if (uiListWheel) uiListWheel->OnBuyWheel();
      break;
    default:
      break;
  }
}

// The two halves are independent: a null carModel updates the coin counter alone.
void PupGarage::UpdateGarage(int coin, const CarModel* carModel) {
  if (TopRight* counter = engine().FindObjectOfType<TopRight>()) counter->AddCoin(coin);
  if (carModel && carInfo) carInfo->SetCarInfo(*carModel);
}

void PupGarage::ShowLevel() {
  // The level is driven with the car on the stage: an owned car there becomes the current one.
  PlayerModel* player = GaragePlayer();
  const int32_t stage = StageCar();
  // Writes the save only when the choice really changes, and leaves it alone when the stage car is
  // not owned.
  if (player && player->HasCar(stage) && player->currentCar != stage) {
    player->currentCar = stage;
    SaveRecord(*player);
  }
  if (UIManager::Instance) UIManager::Instance->ShowLevel();
}

// Gate for the four handlers below: on false they must return without touching the state. On true
// the stage car is the saved current car and the back button is visible.
bool PupGarage::BeginTab() {
  if (!OwnsStageCar()) return false;
  // Not null here, since OwnsStageCar is true only when there is a record.
  PlayerModel* player = GaragePlayer();
  // Dressing changes the current car's record, so the car on the stage must be that car.
  if (player->currentCar != StageCar()) {
    player->currentCar = StageCar();
    SaveRecord(*player);
  }
  Click();
  SetShown(btnBack, true);
  return true;
}

void PupGarage::OnColor() {
  if (!BeginTab()) return;
  SetHighlight(btnWheel, false);
  SetHighlight(btnColor, true);
  SetHighlight(btnDecal, false);
  OnChangeState(GarageState::Color);
  AnalyticsLogger::ScreenHomeClick("Color");
}

void PupGarage::OnDecal() {
  if (!BeginTab()) return;
  // All three highlights are put out here, the decal tab's included; OnChangeState then lights
  // that one.
  SetHighlight(btnWheel, false);
  SetHighlight(btnColor, false);
  SetHighlight(btnDecal, false);
  OnChangeState(GarageState::Decal);
  AnalyticsLogger::ScreenHomeClick("Decal");
}

void PupGarage::OnWheel() {
  if (!BeginTab()) return;
  SetHighlight(btnWheel, true);
  SetHighlight(btnColor, false);
  SetHighlight(btnDecal, false);
  OnChangeState(GarageState::Wheel);
  AnalyticsLogger::ScreenHomeClick("Wheel");
}

void PupGarage::OnUpgrade() {
  if (!BeginTab()) return;
  SetHighlight(btnWheel, false);
  SetHighlight(btnColor, false);
  SetHighlight(btnDecal, false);
  OnChangeState(GarageState::Upgrade);
  // Needed after the state change, because OnChangeState leaves the start button alone for
  // Upgrade. This call hides both start and buy.
  SetActiveButton(true, GarageState::Upgrade, PRICE_TYPE::GOLD);
  AnalyticsLogger::ScreenHomeClick("Upgrade");
}

void PupGarage::OnBack() {
  Click();
  const PlayerModel* player = GaragePlayer();
  DataManager* data = GarageData();
  // BeginTab made the stage car the current one, so these two records describe the car that was
  // being dressed.
  const PlayerCar* record = player ? player->CurrentCar() : nullptr;
  const CarModel* car = data ? data->CurrentCar() : nullptr;
  // What the car wore before the preview, from its own record: a decal when it shows one, else
  // its paint, else its base paint.
  auto restoreFinish = [&] {
    if (record && record->carCusom == CAR_CUSTOM::DECAL && record->decal > 0)
      GarageController::OnDecalSelect.Raise(record->decal);
    else if (record && record->color > 0)
      GarageController::OnColorSelect.Raise(record->color);
    else if (car && car->baseColor > 0)
      GarageController::OnColorSelect.Raise(car->baseColor);
  };
  // Has to run before OnChangeState below overwrites currentState, which still names the tab being
  // left. Upgrade previews nothing through these events, so it needs no case.
  switch (currentState) {
    case GarageState::Color:
    case GarageState::Decal:
      if (player) restoreFinish();
      break;
    case GarageState::Wheel:
      if (data)
        if (const CustomModel* wheel = data->CurrentWheel())
          GarageController::OnWheelSelect.Raise(wheel->ID);
      break;
    default:
      break;
  }
  SetShown(btnBack, false);
  SetActiveButton(true, GarageState::Main, PRICE_TYPE::GOLD);
  OnChangeState(GarageState::Main);  // the car list's verdict on the stage car comes last
}

void PupGarage::OnSetting() {
  Click();
  if (UIManager::Instance) UIManager::Instance->ShowSetting();
}

void PupGarage::OnDaily() {
  Click();
  if (UIManager::Instance) UIManager::Instance->ShowDailyReward();
}

void PupGarage::OnGacha() {
  Click();
  if (UIManager::Instance) UIManager::Instance->ShowGacha();
}

void PupGarage::OnQuitGame() {
  if (!UIManager::Instance) return;
  // The callback captures the engine and not this component, so it does not depend on the screen
  // still existing when it runs.
  Engine* e = &engine();
  UIManager::Instance->LoadTextPopup(Tr(exitTitleLocale), Tr(exitDesLocale),
                                     [e] { e->application().Quit(); });
}

void PupGarage::OnMoreGame() {
  Click();
  engine().application().OpenURL(LocalConfig::STORE_URL_ANDROID);
}
