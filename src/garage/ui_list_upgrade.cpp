/*
 * Shows the upgrade rows of the current car and sells one level per tap. When the Upgrade state is
 * entered the panel is switched off and on, which parks it at its starting offset, and
 * ShowCarUpgrade then slides it into place. Each row copies its stat's item from the current car
 * in Refresh and draws everything that depends on the level in SetProcess. A purchase runs through
 * Upgrade, which checks ownership, level and coins before it changes the player record, then has
 * the garage screen and the bought row redrawn.
 */
#include "garage/ui_list_upgrade.h"

#include <cmath>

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
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

// The first match wins. The pointer leads into car.upgrades, so it holds only as long as that list
// is left unchanged; Refresh therefore copies the item, while Upgrade uses the pointer within one
// call.
const UpgradeItem* FindUpgrade(const CarModel& car, UPGRADE_TYPE type) {
  for (const UpgradeItem& u : car.upgrades)
    if (u.type == type) return &u;
  return nullptr;
}

int UpgradeLevel(int32_t carId, UPGRADE_TYPE type) {
  const PlayerModel* p = GaragePlayer();
  if (!p) return 0;
  switch (type) {
    case UPGRADE_TYPE::ACCEL:
      return p->GetLevelAccel(carId);
    case UPGRADE_TYPE::SPEED:
      return p->GetLevelSpeed(carId);
    case UPGRADE_TYPE::GRIP:
      return p->GetLevelGrip(carId);
    case UPGRADE_TYPE::BRAKE:
      return p->GetLevelBrake(carId);
  }
  return 0;
}

// ---- one row -----------------------------------------------------------------------------------

void UIUpgradeItem::OnEnable() {
  Refresh();
}

void UIUpgradeItem::Refresh() {
  DataManager* data = GarageData();
  if (!data || !GaragePlayer()) return;  // the rows keep what they showed
  const CarModel* car = data->CurrentCar();
  const UpgradeItem* found = car ? FindUpgrade(*car, type) : nullptr;
  hasItem = found != nullptr;
  if (!found) {
    // hasItem is already false here, so this call hides the price and the maximum label, empties
    // the level text and the indicator, and makes the button unclickable.
    SetProcess(0);
    return;
  }
  item = *found;
  if (txtName) txtName->text = ToUpper(item.name);
  if (txtPrice) txtPrice->text = FormatN0(item.priceBase);
  if (txtBaseValue) txtBaseValue->text = "+" + std::to_string(item.baseValue);
  SetProcess(UpgradeLevel(car->carId, type));
}

void UIUpgradeItem::SetProcess(int current) {
  // False in two cases, at the maximum and without an item; the maximum label below tests hasItem
  // as well to tell them apart. At level 2 of 3 the indicator is two thirds full and the price
  // shows; at 3 of 3 it is full, the price goes and the label appears.
  const bool below = hasItem && current < item.maxLevel;
  if (process) {
    process->sprite = below ? upgradeOn : upgradeMax;
    // The maxLevel test keeps a zero maximum from being used as a divisor.
    process->SetFillAmount(hasItem && item.maxLevel > 0
                               ? static_cast<float>(current) / static_cast<float>(item.maxLevel)
                               : 0);
  }
  SetShown(Price, below);
  SetClickable(btnUpgrade, below);
  SetShown(txtMax, hasItem && !below);
  if (txtLevel)
    txtLevel->text = hasItem ? std::to_string(current) + "/" + std::to_string(item.maxLevel) : "";
}

// ---- the panel ---------------------------------------------------------------------------------

void UIListUpgrade::Awake() {
  // OnEnable offsets the panel from this position, so it has to be read before the panel is first
  // moved.
  rightPos = transform().localPosition();
}

void UIListUpgrade::OnEnable() {
  isShow = false;
  // Counted from rightPos and not from the present position, so repeated entries do not add up.
  // With the default movePos the panel starts 370 units below its shown place.
  transform().SetLocalPosition(rightPos - movePos);
}

void UIListUpgrade::OnChangeGarageState(GarageState state) {
  if (!GaragePlayer()) return;
  if (state != GarageState::Upgrade) {
    gameObject().SetActive(false);
    return;
  }
  // Off and on again: every entry rereads the current car and slides in once.
  gameObject().SetActive(false);
  // Must come before ShowCarUpgrade: OnEnable clears isShow and parks the panel, and without that
  // there would be no slide.
  gameObject().SetActive(true);
  ShowCarUpgrade();
}

void UIListUpgrade::ShowCarUpgrade() {
  // A second call without a new OnEnable finds isShow set and leaves the panel where it is;
  // another slide would push it a further movePos away.
  if (!isShow) {
    const Vector3 from = transform().localPosition();
    Tweens(engine())
        .FromTo(
            [this](Vector3 p) {
              transform().SetLocalPosition({std::round(p.x), std::round(p.y), std::round(p.z)});
            },
            from, from + movePos, 0.25f)
        .SetTarget(this)
        .SetEase(Ease::OutCubic)
        .SetUpdate(true);
  }
  isShow = true;
}

Ref<UIUpgradeItem> UIListUpgrade::Row(UPGRADE_TYPE type) const {
  switch (type) {
    case UPGRADE_TYPE::ACCEL:
      return uiAcel;
    case UPGRADE_TYPE::SPEED:
      return uiSpeed;
    case UPGRADE_TYPE::GRIP:
      return uiGrip;
    case UPGRADE_TYPE::BRAKE:
      return uiBrake;
  }
  return nullptr;
}

// Every check comes before the first change, so a refused tap costs nothing and plays no sound or
// particles.
void UIListUpgrade::Upgrade(UPGRADE_TYPE type) {
  PlayerModel* player = GaragePlayer();
  DataManager* data = GarageData();
  const CarModel* car = data ? data->CurrentCar() : nullptr;
  if (!player || !car || !player->HasCar(car->carId)) return;  // only an owned car is upgraded
  const UpgradeItem* upgrade = FindUpgrade(*car, type);
  if (!upgrade) return;
  const int level = UpgradeLevel(car->carId, type);
  // The button stops at the maximum; the check here also holds for a second tap in one frame.
  if (level >= upgrade->maxLevel) return;
  // The price does not grow with the level; each level of a stat costs priceBase.
  const int price = upgrade->priceBase;
  // A negative price is refused because subtracting it would add coins. A price equal to the
  // balance passes: 500 coins buy a 500 coin level and leave 0.
  if (price < 0 || price > player->currentGold) return;
  if (AudioController::Instance) AudioController::Instance->CarUnlock();
  if (GarageController::Instance) GarageController::Instance->PlayUnlockParticle();
  player->currentGold -= price;
  switch (type) {
    case UPGRADE_TYPE::ACCEL:
      player->UpgradeAccel();
      break;
    case UPGRADE_TYPE::SPEED:
      player->UpgradeSpeed();
      break;
    case UPGRADE_TYPE::GRIP:
      player->UpgradeGrip();
      break;
    case UPGRADE_TYPE::BRAKE:
      player->UpgradeBrake();
      break;
  }
  // The change in coins is passed with its sign, so a price of 500 arrives as -500.
  if (garage) garage->UpdateGarage(-price, car);
  // The level is read back from the record, not counted up here, so the row shows what is really
  // stored.
  if (Ref<UIUpgradeItem> row = Row(type)) row->SetProcess(UpgradeLevel(car->carId, type));
}
