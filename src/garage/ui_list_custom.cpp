/*
 * Runs the paint, decal and wheel lists with one set of code, where a kind value picks the
 * catalog, ownership rule, stored choice, event and garage state through CustomRules. Entering a
 * list's state fills its items and puts the stored one in focus. A tap stores the item if it is
 * owned and previews it through GarageController; the selection event then leads to OnItemSelect,
 * which sets the id that OnBuy later pays for. OnEnable has to come before the first fill, because
 * paint and decal lists reach OnItemSelect through that event.
 */
#include "garage/ui_list_custom.h"

#include "audio/audio_controller.h"
#include "game/catalog_records.h"
#include "game/data_manager.h"
#include "game/player_model.h"
#include "garage/garage_controller.h"
#include "garage/garage_util.h"
#include "garage/pup_garage.h"
#include "platform/core/game_object.h"
#include "platform/core/number_format.h"
#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

// ---- the rules of each kind --------------------------------------------------------------------

const std::vector<CustomModel>* CustomRules::Items(CustomKind kind) {
  // Null means there is no data manager, and callers treat it as an empty list. Otherwise the
  // pointer refers to the manager's own catalog, not to a copy.
  DataManager* data = GarageData();
  if (!data) return nullptr;
  switch (kind) {
    case CustomKind::Color:
      return &data->colors().listItems;
    case CustomKind::Decal:
      return &data->decals().listItems;
    case CustomKind::Wheel:
      return &data->wheels().listItems;
  }
  return nullptr;
}

const CustomModel* CustomRules::Find(CustomKind kind, int32_t id) {
  DataManager* data = GarageData();
  if (!data) return nullptr;
  switch (kind) {
    case CustomKind::Color:
      return data->GetColor(id);
    case CustomKind::Decal:
      return data->GetDecal(id);
    case CustomKind::Wheel:
      return data->GetWheel(id);
  }
  return nullptr;
}

// Depends on the current car, so the answer changes when the player switches cars; 0 stands for no
// base item.
int32_t CustomRules::BaseId(CustomKind kind) {
  DataManager* data = GarageData();
  const CarModel* car = data ? data->CurrentCar() : nullptr;
  if (!car) return 0;
  if (kind == CustomKind::Color) return car->baseColor;
  if (kind == CustomKind::Decal) return car->baseDecal;
  return 0;  // there is no base wheel set
}

bool CustomRules::Owned(CustomKind kind, int32_t id) {
  const PlayerModel* player = GaragePlayer();
  if (!player) return false;
  switch (kind) {
    case CustomKind::Color:
      // The current car's base paint counts as owned although the player never unlocked it. The id
      // > 0 test keeps an id of 0 from matching a car without a base. If the base is 4, paint 4 is
      // owned with this car but may still be for sale with another.
      return player->HasColor(id) || (id > 0 && id == BaseId(kind));
    case CustomKind::Decal:
      return player->HasDecal(id) || (id > 0 && id == BaseId(kind));
    case CustomKind::Wheel:
      return player->HasWheel(id);
  }
  return false;
}

// For paint and decal a stored value of 0 or less means no choice was made, and the car's base
// applies. A wheel has no base to fall back on, so its stored value is returned as it is, or 0
// without a record.
int32_t CustomRules::StoredOnCar(CustomKind kind) {
  const PlayerModel* player = GaragePlayer();
  if (!player) return 0;
  const PlayerCar* record = player->CurrentCar();
  switch (kind) {
    case CustomKind::Color:
      return record && record->color > 0 ? record->color : BaseId(kind);
    case CustomKind::Decal:
      return record && record->decal > 0 ? record->decal : BaseId(kind);
    case CustomKind::Wheel:
      return record ? record->wheel : 0;
  }
  return 0;
}

// The single place that ties a kind to its event, so subscribing, unsubscribing and raising use
// the same one. Color leaves the switch and is served by the last return, which also gives the
// function a result on every path.
Event<int32_t>& CustomRules::Selected(CustomKind kind) {
  switch (kind) {
    case CustomKind::Decal:
      return GarageController::OnDecalSelect;
    case CustomKind::Wheel:
      return GarageController::OnWheelSelect;
    case CustomKind::Color:
      break;
  }
  return GarageController::OnColorSelect;
}

GarageState CustomRules::State(CustomKind kind) {
  switch (kind) {
    case CustomKind::Decal:
      return GarageState::Decal;
    case CustomKind::Wheel:
      return GarageState::Wheel;
    case CustomKind::Color:
      break;
  }
  return GarageState::Color;
}

namespace {

// Stores an owned item as the current car's choice (paint and decal also pick the finish shown).
void Store(CustomKind kind, PlayerModel& player, int32_t id) {
  switch (kind) {
    case CustomKind::Color:
      player.SetColor(id);
      break;
    case CustomKind::Decal:
      player.SetDecal(id);
      break;
    case CustomKind::Wheel:
      player.SetWheel(id);
      break;
  }
}

void Unlock(CustomKind kind, PlayerModel& player, int32_t id) {
  switch (kind) {
    case CustomKind::Color:
      player.UnlockColor(id);
      break;
    case CustomKind::Decal:
      player.UnlockDecal(id);
      break;
    case CustomKind::Wheel:
      player.UnlockWheel(id);
      break;
  }
}

// Nothing is stored here, so an item that is not owned can be tried on without changing the
// record.
void Preview(CustomKind kind, int32_t id) {
  GarageController* garage = GarageController::Instance;
  if (!garage) return;
  if (kind == CustomKind::Color) garage->ChangeColor(id);
  if (kind == CustomKind::Decal) garage->ChangeDecal(id);
  if (kind == CustomKind::Wheel) garage->ChangeWheel(id);
}

// What an item that is not owned costs, or why it cannot be bought here.
std::string PriceLine(const CustomModel& item) {
  // Every unlock type other than GOLD gets the reward-only line, whatever its price says.
  if (item.UnlockType == PRICE_TYPE::GOLD) return FormatN0(item.Price);
  return Tr("garage.item_reward_only");
}

}  // namespace

// ---- items -------------------------------------------------------------------------------------

void UICustomItem::Awake() {
  if (auto* button = GetComponent<Button>())
    button->onClick.Subscribe([this] { OnSelect(); }, this);
}

// kind must be set before this call, since it selects both the swatch colour and the ownership
// rule.
void UICustomItem::SetData(const CustomModel& item, bool current) {
  currentId = item.ID;
  if (imgIcon) {
    imgIcon->sprite = item.Thumb;
    // The swatch shows the paint (a decal its ground, with its pattern's ink as the name's
    // colour); a wheel set shows a dark tyre.
    imgIcon->color = kind == CustomKind::Wheel ? Color{0.12f, 0.12f, 0.13f, 1} : item.Mat.color;
  }
  const bool owned = CustomRules::Owned(kind, item.ID);
  SetMarkers(owned, current);
  if (itemName) itemName->text = ToUpper(item.Name);
  if (txtInfo) txtInfo->text = owned ? std::string() : PriceLine(item);
}

// Ownership is looked up again, so an item just bought changes its markers without the whole list
// being filled anew.
void UICustomItem::ReloadData(int32_t current) {
  SetMarkers(CustomRules::Owned(kind, currentId), current == currentId);
}

void UICustomItem::OnSelect() {
  PlayerModel* player = GaragePlayer();
  if (player && CustomRules::Owned(kind, currentId)) {
    // The choice is stored and saved before the preview, so code that reacts to the preview reads
    // the new choice from the record.
    Store(kind, *player, currentId);
    SaveRecord(*player);
  }
  if (AudioController::Instance) AudioController::Instance->Click();
  Preview(kind, currentId);
}

// ---- lists -------------------------------------------------------------------------------------

void UIListCustom::OnEnable() {
  UIListView::OnEnable();
  sub_ = CustomRules::Selected(kind).Subscribe([this](int32_t id) { OnItemSelect(id); }, this);
  if (!GarageData()) return;
  DataManager* data = GarageData();
  const CustomModel* current = nullptr;
  if (kind == CustomKind::Color) current = data->CurrentColor();
  if (kind == CustomKind::Decal) current = data->CurrentDecal();
  if (kind == CustomKind::Wheel) current = data->CurrentWheel();
  // With no current item the focus goes to id 1, and IndexOf falls back to the first position if
  // that id is absent too.
  _itemFocus = IndexOf(current ? current->ID : 1);
}

void UIListCustom::OnDisable() {
  // The event is found through kind again, so kind must not change while the list is enabled, or
  // the wrong event would be asked to drop the subscription.
  CustomRules::Selected(kind).Unsubscribe(sub_);
  sub_ = 0;
}

int UIListCustom::ItemCount() const {
  const auto* items = CustomRules::Items(kind);
  return items ? static_cast<int>(items->size()) : 0;
}

int UIListCustom::IndexOf(int32_t id) const {
  const auto* items = CustomRules::Items(kind);
  if (!items) return 0;
  for (size_t i = 0; i < items->size(); ++i)
    if ((*items)[i].ID == id) return static_cast<int>(i);
  return 0;
}

void UIListCustom::OnChangeGarageState(GarageState state) {
  _player = GaragePlayer();
  if (!_player) return;
  if (state != CustomRules::State(kind)) {
    Hide();
    return;
  }
  Show();
  LoadList();
}

void UIListCustom::LoadList() {
  const auto* items = CustomRules::Items(kind);
  if (!items) return;
  const int32_t stored = CustomRules::StoredOnCar(kind);
  FitContent(static_cast<int>(items->size()));
  int focus = 0;
  for (size_t i = 0; i < items->size(); ++i) {
    GameObject* obj = ItemAt(static_cast<int>(i));
    if (!obj) continue;
    // A stored id of 0 means no choice, so no item is marked and the focus stays on the first one.
    const bool current = stored > 0 && (*items)[i].ID == stored;
    if (current) focus = _itemFocus = static_cast<int>(i);
    if (auto* view = obj->GetComponent<UICustomItem>()) {
      // Set before SetData, which already relies on kind to judge ownership.
      view->kind = kind;
      view->_player = _player;
      view->SetData((*items)[i], current);
    }
    if (auto* group = obj->GetComponent<CanvasGroup>()) group->alpha = 0;
    obj->transform().SetLocalScale(Vector3::zero());
  }
  // The car shows what is stored (a wheel set is on it already). Either way the buttons now
  // answer this list's stored item, never the item another state left in focus.
  if (kind != CustomKind::Wheel && stored > 0) {
    // Raising the event runs this list's OnItemSelect through its subscription and tells the other
    // listeners as well; the wheel branch below calls the handler alone.
    CustomRules::Selected(kind).Raise(stored);
  } else if (stored > 0) {
    OnItemSelect(stored);
  } else {
    // With nothing stored, the id left from an earlier selection is cleared, and passing true as
    // the unlock flag presents the state as having nothing to buy.
    currentId = 0;
    if (txtPrice) txtPrice->text.clear();
    if (UIManager::Instance && uiGarage)
      uiGarage->SetActiveButton(true, CustomRules::State(kind), PRICE_TYPE::GOLD);
  }
  AnimationShow([this, focus] { FocusItem(focus); });
}

// Brings the price line, the buttons and every item's markers in step with one id. It runs for
// selections and again after a purchase, when the same id has become owned.
void UIListCustom::OnItemSelect(int32_t id) {
  _itemFocus = IndexOf(id);
  currentId = id;
  const CustomModel* item = CustomRules::Find(kind, id);
  const bool owned = CustomRules::Owned(kind, id);
  const PlayerModel* player = GaragePlayer();
  if (!owned && item && txtPrice) txtPrice->text = PriceLine(*item);
  if (owned && txtPrice) txtPrice->text.clear();
  // The buy button shows only for an item coins can buy, and takes a tap only when they suffice.
  const bool buyable = item && !owned && item->UnlockType == PRICE_TYPE::GOLD;
  if (UIManager::Instance && uiGarage) {
    // The flag is true for anything coins cannot buy, so a reward-only item is passed as unlocked
    // although the player does not own it.
    uiGarage->SetActiveButton(!buyable, CustomRules::State(kind), PRICE_TYPE::GOLD);
    // At a price of 500 with 300 coins the item is buyable but the button takes no tap. The item
    // pointer is read only after buyable has proved it is not null.
    SetClickable(uiGarage->btnBuy, buyable && player && player->currentGold >= item->Price);
  }
  if (ListContent)
    for (int i = 0; i < ListContent->transform().childCount(); ++i)
      if (auto* view =
              ListContent->transform().GetChild(i)->gameObject().GetComponent<UICustomItem>())
        view->ReloadData(id);
}

// Pays for the item in currentId, and all conditions are met before anything changes. A negative
// price is refused because subtracting it would add coins.
void UIListCustom::OnBuy() {
  PlayerModel* player = GaragePlayer();
  const CustomModel* item = CustomRules::Find(kind, currentId);
  // Checked at the moment of paying, so a second tap on the same item finds it owned.
  if (!player || !item || item->UnlockType != PRICE_TYPE::GOLD || item->Price < 0 ||
      CustomRules::Owned(kind, item->ID) || player->currentGold < item->Price)
    return;
  if (AudioController::Instance) AudioController::Instance->CarUnlock();
  if (GarageController::Instance) GarageController::Instance->PlayUnlockParticle();
  const int32_t price = item->Price;
  player->currentGold -= price;
  // Unlocked before it is stored as the car's choice, and saved only after coins, ownership and
  // choice have all changed.
  Unlock(kind, *player, item->ID);
  Store(kind, *player, item->ID);
  SaveRecord(*player);
  // Selecting the same id again clears the price and withdraws the buy button, because the item
  // now counts as owned.
  OnItemSelect(currentId);
  // The counter receives the signed change: 800 coins and a price of 500 leave 300 in the record
  // and send -500. No car was bought, so no car model goes along.
  if (uiGarage) uiGarage->UpdateGarage(-price, nullptr);
}
