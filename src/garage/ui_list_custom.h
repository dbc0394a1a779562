#pragma once
// The paint, decal and wheel-set lists of the garage's customisation states. Tapping an item
// previews it on the stage car; an owned one also becomes the car's stored choice (saved at once);
// one that is not owned shows its coin price and, when coins can buy it, the buy button. Building
// a list or backing out of it only previews: nothing stored changes until a tap or a purchase.
// The three lists differ only in their catalog list, event and stored fields (CustomKind).

#include <cstdint>

#include "garage/ui_list_view.h"
#include "platform/core/event.h"

struct CustomModel;

enum class CustomKind { Color, Decal, Wheel };

// Per kind: catalog entries, ownership, the stored choice and the event that shows an item.
struct CustomRules {
  static const std::vector<CustomModel>* Items(CustomKind kind);  // null without a catalog
  static const CustomModel* Find(CustomKind kind, int32_t id);    // null when absent
  static bool Owned(CustomKind kind, int32_t id);    // owned, or the base paint / decal of the car
  static int32_t StoredOnCar(CustomKind kind);       // the current car's choice for the list
  static int32_t BaseId(CustomKind kind);            // the current car's base item; 0: none
  static Event<int32_t>& Selected(CustomKind kind);  // the showroom's event of that kind
  static GarageState State(CustomKind kind);
};

class UICustomItem : public UIListViewItem {
 public:
  Ref<Text> itemName;  // colorName, decalName or wheelName

  void SetData(const CustomModel& item, bool current);  // markers, icon, name, price line
  void ReloadData(int32_t current);                     // markers for the item in focus
  void OnSelect();  // the item's button: store when owned, then preview
  void Awake() override;

  CustomKind kind = CustomKind::Color;
};

class UIListCustom : public UIListView {
 public:
  void OnChangeGarageState(GarageState state) override;
  void LoadList();                // items from the record, stored choice shown, pop-in, focus
  void OnItemSelect(int32_t id);  // an item is shown on the car: focus, price, buttons, markers
  void OnBuy();                   // the buy button in this list's state
  void OnEnable() override;
  void OnDisable() override;

  CustomKind kind = CustomKind::Color;

 protected:
  int ItemCount() const override;

 private:
  int IndexOf(int32_t id) const;  // list index; 0 when absent
  SubscriptionId sub_ = 0;
};

class UIColorItem : public UICustomItem {
 public:
  UIColorItem() { kind = CustomKind::Color; }
  void OnSelectColor() { OnSelect(); }
};
class UIDecalItem : public UICustomItem {
 public:
  UIDecalItem() { kind = CustomKind::Decal; }
  void OnSelectDecal() { OnSelect(); }
};
class UIWheelItem : public UICustomItem {
 public:
  UIWheelItem() { kind = CustomKind::Wheel; }
  void OnSelectWheel() { OnSelect(); }
};

class UIListColor : public UIListCustom {
 public:
  UIListColor() { kind = CustomKind::Color; }
  void LoadListColor() { LoadList(); }
  void OnColorSelect(int32_t id) { OnItemSelect(id); }
  void OnBuyColor() { OnBuy(); }
};
class UIListDecal : public UIListCustom {
 public:
  UIListDecal() { kind = CustomKind::Decal; }
  void LoadListDecal() { LoadList(); }
  void OnDecalSelect(int32_t id) { OnItemSelect(id); }
  void OnBuyDecal() { OnBuy(); }
};
class UIListWheel : public UIListCustom {
 public:
  UIListWheel() { kind = CustomKind::Wheel; }
  void LoadListWheel() { LoadList(); }
  void OnWheelSelect(int32_t id) { OnItemSelect(id); }
  void OnBuyWheel() { OnBuy(); }
};
