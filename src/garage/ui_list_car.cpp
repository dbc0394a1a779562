/*
 * Fills the garage's car list from the catalog and the player's record, and sells cars for coins
 * or completed advertisements. A tap on an item asks GarageController to load the car; the list
 * follows the OnCarLoaded event, where it takes over the id, the price text, the buttons and the
 * markers. The buy button acts on that id, and both ways of paying end in BuyCarSuccess, which
 * alone grants the car and saves the purchase. The event subscriptions last from OnEnable to
 * OnDisable.
 */
#include "garage/ui_list_car.h"

#include "ads/ads_controller.h"
#include "analytics/analytics_logger.h"
#include "audio/audio_controller.h"
#include "game/catalog_records.h"
#include "game/data_manager.h"
#include "game/game_controller.h"
#include "game/player_model.h"
#include "garage/car_info.h"
#include "garage/garage_controller.h"
#include "garage/garage_util.h"
#include "garage/pup_garage.h"
#include "platform/core/game_object.h"
#include "platform/core/number_format.h"
#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

namespace {

void Click() {
  if (AudioController::Instance) AudioController::Instance->Click();
}

// The line under a car that is not owned: what unlocks it.
std::string UnlockLine(const CarModel& car) {
  // The meaning of price depends on the unlock type: coins, a number of advertisements, a level or
  // a login day. Other types have no condition to show and give an empty line.
  switch (car.unlockType) {
    case PRICE_TYPE::GOLD:
      return FormatN0(car.price);
    case PRICE_TYPE::ADS:
      return TrFormat("garage.ads_count", {std::to_string(car.price)});
    case PRICE_TYPE::LEVEL:
      return ToUpper(TrFormat("garage.unlock_level", {std::to_string(car.price)}));
    case PRICE_TYPE::DAY:
      return ToUpper(TrFormat("garage.unlock_day", {std::to_string(car.price)}));
    default:
      return {};
  }
}

std::string AdsProgress(int done, int needed) {
  return TrFormat("garage.buy_ads", {std::to_string(done), std::to_string(needed)});
}

}  // namespace

// ---- UICarItem ---------------------------------------------------------------------------------

void UICarItem::Awake() {
  if (auto* button = GetComponent<Button>())
    button->onClick.Subscribe([this] { OnSelectCar(); }, this);
}

void UICarItem::SetCarData(const CarModel& car, bool selected) {
  currentId = car.carId;
  if (imgIcon) {
    imgIcon->sprite = car.carThumb;
    // Thumbnails are drawn at their picture size and scaled down by the item; a picture the UI
    // does not know yet gets the size car thumbnails are made at.
    Vector2 size;
    if (!Ui(engine()).SpriteSize(car.carThumb, size))
      Ui(engine()).SetSpriteSize(car.carThumb, {520, 300});
    imgIcon->SetNativeSize();
    imgIcon->transform().SetLocalScale({0.3f, 0.3f, 0});
    // Tinted with the car's own colour, so a missing picture still tells the cars apart.
    const CustomModel* paint = GarageData() ? GarageData()->BaseColor(car.carId) : nullptr;
    // Without a base paint, or without the data manager, the tint falls back to the body colour in
    // the catalog entry.
    imgIcon->color = paint ? paint->Mat.color : car.body.bodyColor;
  }
  // Ownership is read through _player, which the list has to set before this call; a null player
  // makes the car count as not owned.
  const bool owned = _player && _player->HasCar(car.carId);
  SetMarkers(owned, selected);
  if (carName) carName->text = car.carName;
  if (txtInfo) txtInfo->text = owned ? std::string() : UnlockLine(car);
}

void UICarItem::ReloadCarData(int32_t current) {
  SetMarkers(_player && _player->HasCar(currentId), current == currentId);
}

// Only an owned car becomes the current one. A car that is not owned still goes to the stage, but
// the record keeps its old choice. The record is changed before the load, so code reacting to the
// load already reads the new current car.
void UICarItem::OnSelectCar() {
  if (PlayerModel* player = GaragePlayer(); player && player->HasCar(currentId)) {
    player->currentCar = currentId;
    SaveRecord(*player);
  }
  Click();
  if (GarageController::Instance) GarageController::Instance->LoadCar(currentId);
}

// ---- UIListCar ---------------------------------------------------------------------------------

void UIListCar::OnEnable() {
  UIListView::OnEnable();
  carSub_ = GarageController::OnCarLoaded.Subscribe([this](int32_t id) { OnCarLoad(id); }, this);
  if (AdsController::Instance)
    adsSub_ = AdsController::Instance->OnRewardComplete.Subscribe(
        [this](bool done) { OnRewardAds(done); }, this);
  // Starts the focus at the record's current car; IndexOf gives 0 for an unknown id, so the index
  // then points at the first item.
  if (DataManager* data = GarageData())
    if (const CarModel* car = data->CurrentCar()) _itemFocus = IndexOf(car->carId);
}

void UIListCar::OnDisable() {
  GarageController::OnCarLoaded.Unsubscribe(carSub_);
  // adsSub_ is still 0 if there was no ads controller when the list was enabled, and then there is
  // nothing to cancel.
  if (AdsController::Instance && adsSub_)
    AdsController::Instance->OnRewardComplete.Unsubscribe(adsSub_);
  carSub_ = adsSub_ = 0;
}

int UIListCar::ItemCount() const {
  DataManager* data = GarageData();
  return data ? static_cast<int>(data->cars().listCars.size()) : 0;
}

int UIListCar::IndexOf(int32_t carId) const {
  DataManager* data = GarageData();
  if (!data) return 0;
  const auto& cars = data->cars().listCars;
  for (size_t i = 0; i < cars.size(); ++i)
    if (cars[i].carId == carId) return static_cast<int>(i);
  return 0;
}

// The player is fetched again on each state change because LoadListCar passes it on to the items.
// The items are filled before the car is loaded, so a load event finds them with their ids already
// set.
void UIListCar::OnChangeGarageState(GarageState state) {
  _player = GaragePlayer();
  if (!_player) return;
  if (state != GarageState::Main) {
    Hide();
    return;
  }
  Show();
  const int32_t current = _player->currentCar;
  LoadListCar(current);
  if (GarageController::Instance) GarageController::Instance->LoadCar(current);
}

void UIListCar::LoadListCar(int32_t current) {
  DataManager* data = GarageData();
  if (!data) return;
  const auto& cars = data->cars().listCars;
  FitContent(static_cast<int>(cars.size()));
  // Stays 0, the first item, when the current car is not in the catalog.
  int focus = 0;
  for (size_t i = 0; i < cars.size(); ++i) {
    GameObject* item = ItemAt(static_cast<int>(i));
    if (!item) continue;
    if (auto* view = item->GetComponent<UICarItem>()) {
      view->_player = _player;
      view->SetCarData(cars[i], cars[i].carId == current);
    }
    if (cars[i].carId == current) focus = static_cast<int>(i);
    // Each item starts transparent and at zero scale, ready for the pop-in that AnimationShow is
    // asked to run.
    if (auto* group = item->GetComponent<CanvasGroup>()) group->alpha = 0;
    item->transform().SetLocalScale(Vector3::zero());
  }
  AnimationShow([this, focus] { FocusItem(focus); });
}

// Runs on the load event and also directly after a purchase. Setting currentId here is what ties
// the buy button and the advertisement reward to the car last placed on the stage. A car missing
// from the catalog is treated as FREE and leaves the price texts as they were.
void UIListCar::OnCarLoad(int32_t carId) {
  _itemFocus = IndexOf(carId);
  currentId = carId;
  DataManager* data = GarageData();
  const CarModel* car = data ? data->GetCar(carId) : nullptr;
  PlayerModel* player = GaragePlayer();
  const bool owned = player && player->HasCar(carId);
  const PRICE_TYPE type = car ? car->unlockType : PRICE_TYPE::FREE;
  if (!owned && car) {
    switch (type) {
      case PRICE_TYPE::GOLD:
        if (txtPrice) txtPrice->text = FormatN0(car->price);
        break;
      case PRICE_TYPE::ADS:
        // The target comes from the car's price: with price 3 and one completed advertisement, the
        // progress line is built from 1 and 3.
        adsToUnlock = car->price;
        if (txtAds) txtAds->text = AdsProgress(currentAds, adsToUnlock);
        break;
      case PRICE_TYPE::LEVEL:
      case PRICE_TYPE::DAY:
        if (txtUnlock) txtUnlock->text = UnlockLine(*car);
        break;
      default:
        break;
    }
  }
  if (UIManager::Instance && uiGarage) uiGarage->SetActiveButton(owned, GarageState::Main, type);
  if (ListContent)
    for (int i = 0; i < ListContent->transform().childCount(); ++i)
      if (auto* view = ListContent->transform().GetChild(i)->gameObject().GetComponent<UICarItem>())
        view->ReloadCarData(carId);
}

// Only ADS and GOLD cars can be bought here; for a level or day car, an owned car or too few
// coins, the tap makes its click and is logged, nothing more.
void UIListCar::OnBuyCar() {
  Click();
  DataManager* data = GarageData();
  PlayerModel* player = GaragePlayer();
  const CarModel* car = data ? data->GetCar(currentId) : nullptr;
  if (car && player && !player->HasCar(car->carId)) {
    if (car->unlockType == PRICE_TYPE::ADS) {
      // Set before the advertisement is requested, because OnRewardAds ignores a reward that does
      // not carry this reason.
      if (GameController::Instance) GameController::Instance->adType = ADTYPE::BUY_CAR;
      if (AdsController::Instance) AdsController::Instance->ShowReward("Buy_Car");
    } else if (car->unlockType == PRICE_TYPE::GOLD && player->currentGold >= car->price &&
               UIManager::Instance) {
      // The confirmation may come long after this tap, or twice: the purchase checks again.
      const int32_t carId = car->carId;
      // The callback keeps the car's id, not the catalog pointer, and looks the car up again when
      // the player confirms.
      Ref<UIListCar> self = this;
      UIManager::Instance->LoadTextPopup(Tr(unlockCarTitleLocale), Tr(unlockCarDesLocale),
                                         [self, carId] {
                                           DataManager* d = GarageData();
                                           const CarModel* c = d ? d->GetCar(carId) : nullptr;
                                           if (self && c) self->BuyCarSuccess(*c);
                                         });
    }
  }
  AnalyticsLogger::ClickButton("Garage_Buy_Car", player ? player->currentLevel : 0);
  AnalyticsLogger::ScreenHomeClick("Car" + std::to_string(currentId));
}

// The reward event is not specific to cars, so adType decides whether this list may count the
// advertisement.
void UIListCar::OnRewardAds(bool isDone) {
  if (!isDone || !GameController::Instance || GameController::Instance->adType != ADTYPE::BUY_CAR)
    return;
  DataManager* data = GarageData();
  const CarModel* car = data ? data->GetCar(currentId) : nullptr;
  PlayerModel* player = GaragePlayer();
  // Only an advertisement car still to be had counts; the reason is spent either way.
  GameController::Instance->adType = ADTYPE::NONE;
  if (!car || !player || car->unlockType != PRICE_TYPE::ADS || player->HasCar(car->carId)) return;
  ++currentAds;
  if (txtAds) txtAds->text = AdsProgress(currentAds, adsToUnlock);
  // With a target of 3, the first two completions only move the progress line; the third clears
  // the counter, so the next purchase starts from zero, and grants the car.
  if (currentAds >= adsToUnlock) {
    currentAds = 0;
    BuyCarSuccess(*car);
  }
}

// Both refusals come before the first change, so a rejected purchase leaves the record untouched.
// A coin purchase also makes the car current; one paid by advertisements adds it to the list and
// keeps the current car.
void UIListCar::BuyCarSuccess(const CarModel& car) {
  PlayerModel* player = GaragePlayer();
  if (!player || player->HasCar(car.carId)) return;  // a second confirmation adds nothing
  const bool gold = car.unlockType == PRICE_TYPE::GOLD;
  if (gold && player->currentGold < car.price) return;  // coins spent since the tap
  if (AudioController::Instance) AudioController::Instance->CarUnlock();
  player->listCar.push_back(PlayerCar(car.carId));
  std::string type = "Ads";
  if (gold) {
    player->currentGold -= car.price;
    player->currentCar = car.carId;
    // The coin change is passed as a signed amount: a car costing 300 takes 500 coins down to 200
    // and sends -300.
    if (uiGarage) uiGarage->UpdateGarage(-car.price, &car);
    type = "Coins";
  }
  AnalyticsLogger::BuyCar(player->currentMode, player->currentLevel, car.carId, type);
  // Saved once the car and the coins have both changed, so a stored record does not hold one
  // without the other.
  SaveRecord(*player);
  if (uiGarage) {
    // Called directly to refresh the buttons and markers, since ownership has changed without a
    // new car load.
    OnCarLoad(car.carId);
    if (uiGarage->carInfo) uiGarage->carInfo->SetCarInfo(car);
  }
  if (GarageController::Instance) GarageController::Instance->PlayUnlockParticle();
}
