#pragma once
// The upgrade panel of the garage's Upgrade state: one row per stat of the current car (name,
// coin price, gain per level, level reached) whose button buys one level with coins.

#include <cstdint>
#include <string>

#include "game/enums.h"
#include "game/upgrade_item.h"
#include "garage/garage_state.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class Button;
class GameObject;
class Image;
class PupGarage;
class Text;
struct CarModel;

class UIUpgradeItem : public Component {
 public:
  Ref<Text> txtName, txtPrice, txtBaseValue;
  Ref<GameObject> txtMax;  // shown at the maximum level
  Ref<GameObject> Price;   // the price group, hidden at the maximum
  Ref<Button> btnUpgrade;  // buys one level
  Ref<Image> process;      // level indicator; filled by level / maxLevel
  Ref<Text> txtLevel;      // "2/3"
  std::string upgradeOn = "upgrade_on", upgradeMax = "upgrade_max";  // indicator sprites
  UPGRADE_TYPE type = UPGRADE_TYPE::ACCEL;
  UpgradeItem item;      // the current car's upgrade item of that stat
  bool hasItem = false;  // the car has an item for this stat

  void SetProcess(int current);  // indicator, price and button by the level reached
  void Refresh();                // reread the current car
  void OnEnable() override;
};

class UIListUpgrade : public Component {
 public:
  Ref<PupGarage> garage;
  Ref<UIUpgradeItem> uiAcel, uiSpeed, uiGrip, uiBrake;
  Vector3 rightPos;            // local position when created (the shown position)
  Vector3 movePos{0, 370, 0};  // slide of the panel when shown
  bool isShow = false;

  void OnChangeGarageState(GarageState state);  // show in Upgrade, hide otherwise
  void ShowCarUpgrade();                        // the slide, once per entry
  void OnUpgradeAccel() { Upgrade(UPGRADE_TYPE::ACCEL); }
  void OnUpgradeSpeed() { Upgrade(UPGRADE_TYPE::SPEED); }
  void OnUpgradeGrip() { Upgrade(UPGRADE_TYPE::GRIP); }
  void OnUpgradeBrake() { Upgrade(UPGRADE_TYPE::BRAKE); }
  void Upgrade(UPGRADE_TYPE type);  // one level with coins, when below the maximum

  void Awake() override;
  void OnEnable() override;

 private:
  Ref<UIUpgradeItem> Row(UPGRADE_TYPE type) const;
};

const UpgradeItem* FindUpgrade(const CarModel& car, UPGRADE_TYPE type);  // null when absent
int UpgradeLevel(int32_t carId, UPGRADE_TYPE type);  // the player's level; 0 without a record
