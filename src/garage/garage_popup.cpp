/*
 * Builds the garage screen's widget tree in code and wires it into PupGarage's fields: top row,
 * coin counter, stat panel, customisation tabs, action buttons, four item lists and the upgrade
 * panel. Small helpers make boxes, fills, labels and buttons, and larger builders combine them
 * into lists and panels. The action buttons come before the lists, because the lists are handed
 * the labels on those buttons to write to. Click handlers hold a Ref to their target and test it
 * on each click. The finished screen is left hidden and registered with the UI manager.
 */
#include "garage/garage_popup.h"

#include <string>
#include <vector>

#include "garage/camera_free_look_garage.h"
#include "garage/car_info.h"
#include "garage/pup_garage.h"
#include "garage/ui_list_car.h"
#include "garage/ui_list_custom.h"
#include "garage/ui_list_upgrade.h"
#include "hud/score_txt_coin.h"
#include "hud/top_right.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

namespace {

// Palette shared by the whole screen. The alpha of 0.78 lets the showroom show faintly through the
// panels.
const Color kPanel{0.06f, 0.07f, 0.1f, 0.78f};
const Color kAccent{1.0f, 0.62f, 0.1f, 1};
const Color kGreen{0.2f, 0.72f, 0.32f, 1};
const Color kBlue{0.16f, 0.45f, 0.9f, 1};
const Color kGrey{0.3f, 0.32f, 0.36f, 1};

// A box of a fixed size placed relative to an anchor point of the parent.
GameObject* Box(Engine& e, const std::string& name, GameObject* parent, Vector2 anchor,
                Vector2 position, Vector2 size) {
  // The position counts from the anchor point with y upwards, so under anchor {1, 1} negative
  // values move left and down: {-180, -70} lies 180 in from the right edge and 70 below the top.
  // Note that CreateUiBox takes the anchor last.
  return CreateUiBox(e, name, parent, position, size, anchor);
}

GameObject* Stretch(Engine& e, const std::string& name, GameObject* parent) {
  return CreateUiStretched(e, name, parent);
}

// Hands back the image so that callers can switch raycastTarget off on pure decoration, keeping it
// out of hit testing.
Image* Fill(GameObject* obj, Color color, const std::string& sprite = {}) {
  Image* img = obj->AddComponent<Image>();
  img->color = color;
  img->sprite = sprite;
  return img;
}

// The size is an upper bound: best fit shrinks long or translated text down to 12 at the least.
// Labels take no raycasts, so a tap on the words reaches the button behind them.
Text* Label(GameObject* obj, const std::string& text, int size,
            TextAnchor align = TextAnchor::MiddleCenter) {
  Text* t = obj->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = align;
  t->raycastTarget = false;
  t->resizeTextForBestFit = true;
  t->resizeTextMinSize = 12;
  t->resizeTextMaxSize = size;
  return t;
}

// An empty text makes a button without a label child. The buy, ads and upgrade buttons use this
// and put their own content on top.
Button* MakeButton(Engine& e, const std::string& name, GameObject* parent, Vector2 anchor,
                   Vector2 position, Vector2 size, Color color, const std::string& text,
                   int fontSize = 34) {
  GameObject* obj = Box(e, name, parent, anchor, position, size);
  Fill(obj, color, "button");
  Button* b = obj->AddComponent<Button>();
  if (!text.empty()) Label(Stretch(e, "Label", obj), text, fontSize);
  return b;
}

// The handler captures a Ref and tests it on each click, so a click after the PupGarage is gone
// does nothing. The subscription id is not kept, so a handler added here is not meant to be taken
// off again.
template <class F>
void OnClick(Button* b, Ref<PupGarage> garage, F f) {
  b->onClick.Subscribe([garage, f] {
    if (PupGarage* g = garage.get()) f(*g);
  });
}

// ---- list items --------------------------------------------------------------------------------

// What every item has: a button on a background, an icon, markers, a name and an info line.
void ItemCommon(Engine& e, GameObject& root, UIListViewItem& item, Text*& name) {
  UiRect(root).SetSizeDelta({210, 200});
  root.AddComponent<CanvasGroup>();
  // Reads bgNormal from the item, so the item component has to be on the object before this helper
  // runs.
  item.imgBG = Fill(&root, Color::white(), item.bgNormal);
  root.AddComponent<Button>();
  GameObject* selected = Stretch(e, "imgSelected", &root);
  Fill(selected, Color{kAccent.r, kAccent.g, kAccent.b, 0.35f}, "item_selected")->raycastTarget =
      false;
  item.imgSelected = selected;
  GameObject* icon = Box(e, "imgIcon", &root, {0.5f, 0.5f}, {0, 22}, {150, 90});
  item.imgIcon = Fill(icon, Color::white());
  item.imgIcon->raycastTarget = false;
  // One line each: long names and conditions shrink rather than wrap into each other.
  name = Label(Box(e, "txtName", &root, {0.5f, 0}, {0, 54}, {200, 30}), "", 24);
  item.txtInfo = Label(Box(e, "txtInfo", &root, {0.5f, 0}, {0, 22}, {200, 26}), "", 19);
  // The lock and check marks take exactly the same corner spot, so showing both at once would
  // stack them.
  GameObject* lock = Box(e, "imgLock", &root, {1, 1}, {-26, -26}, {40, 40});
  Fill(lock, kGrey, "icon_lock")->raycastTarget = false;
  item.imgLock = lock;
  GameObject* unlock = Box(e, "imgUnlock", &root, {1, 1}, {-26, -26}, {40, 40});
  Fill(unlock, kGreen, "icon_check")->raycastTarget = false;
  item.imgUnlock = unlock;
}

// The item component is added first because ItemCommon reads from it and fills its fields. The
// name label comes back by reference, since car items keep it in carName and the other items in
// itemName.
Template CarItemTemplate() {
  Template t;
  t.name = "UICarItem";
  t.build = [](GameObject& root) {
    UICarItem* item = root.AddComponent<UICarItem>();
    Text* name = nullptr;
    ItemCommon(root.engine(), root, *item, name);
    item->carName = name;
  };
  return t;
}

// One recipe for paint, decal and wheel items. ItemT has to be a UIListViewItem with an itemName
// field; the builder captures nothing, so it stays valid after this function returns.
template <class ItemT>
Template CustomItemTemplate(const char* name) {
  Template t;
  t.name = name;
  t.build = [](GameObject& root) {
    ItemT* item = root.AddComponent<ItemT>();
    Text* label = nullptr;
    ItemCommon(root.engine(), root, *item, label);
    item->itemName = label;
  };
  return t;
}

// ---- lists -------------------------------------------------------------------------------------

// A horizontal list across the bottom: paging buttons either side of a masked scroll view.
template <class ListT>
ListT* BuildList(Engine& e, GameObject* screen, const std::string& name, Template item,
                 Text* txtPrice) {
  // The root is 1560 wide and the scroll view 1380, which leaves 90 on each side. A paging button
  // is 70 wide and centred 35 from the edge, so it fills 0 to 70 and stays 20 clear of the view.
  // Changing one of these widths means changing the others.
  GameObject* root = Box(e, name, screen, {0.5f, 0}, {0, 150}, {1560, 230});
  ListT* list = root->AddComponent<ListT>();
  list->itemTemplate = std::move(item);
  // Every list built here gets the same label, the one on the buy button, so a price written by
  // one list replaces what another left there.
  list->txtPrice = txtPrice;
  GameObject* view = Box(e, "Scroll", root, {0.5f, 0.5f}, {0, 0}, {1380, 220});
  Fill(view, kPanel);
  view->AddComponent<RectMask2D>();
  ScrollRect* scroll = view->AddComponent<ScrollRect>();
  scroll->vertical = false;
  scroll->movementType = MovementType::Clamped;
  GameObject* content = CreateUiObject(e, "Content", view);
  RectTransform& c = UiRect(*content);
  // Anchored to the view's left edge over its full height, with the pivot on the left: when the
  // content grows wider it extends to the right and the first item stays put. The height delta of
  // 0 means exactly as tall as the view.
  c.SetAnchors({0, 0}, {0, 1});
  c.SetPivot({0, 0.5f});
  c.SetSizeDelta({1380, 0});
  scroll->content = &c;
  scroll->viewport = &UiRect(*view);
  list->uiScroll = scroll;
  list->ListContent = &c;
  // The paging handlers share this Ref instead of the raw pointer, so they do nothing once the
  // list is gone.
  Ref<ListT> self = list;
  Button* pre = MakeButton(e, "btnPre", root, {0, 0.5f}, {35, 0}, {70, 160}, kGrey, "<", 56);
  pre->onClick.Subscribe([self] {
    if (self) self->OnPre();
  });
  Button* next = MakeButton(e, "btnNext", root, {1, 0.5f}, {-35, 0}, {70, 160}, kGrey, ">", 56);
  next->onClick.Subscribe([self] {
    if (self) self->OnNext();
  });
  list->btnPre = pre;
  list->btnNext = next;
  // Starts hidden. PupGarage passes each state change on to the lists, beginning with Main when
  // the screen is enabled.
  root->SetActive(false);
  return list;
}

// The index is only the column. Row centres fall at 200, 580, 960 and 1340, and with a width of
// 360 the rows stand 20 apart; the last ends at 1520 inside the 1560 wide panel, so a fifth would
// not fit.
UIUpgradeItem* BuildUpgradeRow(Engine& e, GameObject* panel, UIListUpgrade* list, int index,
                               UPGRADE_TYPE type, const char* nameKey) {
  GameObject* row = Box(e, std::string("Row") + nameKey, panel, {0, 0.5f},
                        {200 + 380 * static_cast<float>(index), 0}, {360, 240});
  Fill(row, kPanel);
  UIUpgradeItem* item = row->AddComponent<UIUpgradeItem>();
  item->type = type;
  item->txtName = Label(Box(e, "txtName", row, {0.5f, 1}, {0, -28}, {340, 44}), Tr(nameKey), 32);
  item->txtBaseValue = Label(Box(e, "txtBaseValue", row, {0, 1}, {60, -76}, {100, 36}), "", 28);
  item->txtLevel = Label(Box(e, "txtLevel", row, {1, 1}, {-60, -76}, {100, 36}), "", 28);
  GameObject* bar = Box(e, "Process", row, {0.5f, 1}, {0, -114}, {320, 22});
  Fill(bar, kGrey);
  GameObject* fill = Stretch(e, "Fill", bar);
  Image* process = Fill(fill, kAccent, item->upgradeOn);
  // A horizontal fill draws only a part of the image from one side, so the bar can show progress
  // without being resized.
  process->type = ImageType::Filled;
  process->fillMethod = FillMethod::Horizontal;
  item->process = process;
  // Made without a label: the price and the maximum text each cover the whole button as separate
  // objects, so either can be shown without the other.
  Button* buy = MakeButton(e, "btnUpgrade", row, {0.5f, 0}, {0, 52}, {320, 80}, kGreen, "");
  GameObject* price = Stretch(e, "Price", &buy->gameObject());
  item->txtPrice = Label(price, "", 34);
  item->Price = price;
  GameObject* max = Stretch(e, "txtMax", &buy->gameObject());
  Label(max, Tr("garage.max"), 34);
  item->txtMax = max;
  item->btnUpgrade = buy;
  Ref<UIListUpgrade> self = list;
  // The type is captured by value, and it is what tells the shared list which stat this row's
  // button raises.
  buy->onClick.Subscribe([self, type] {
    if (self) self->Upgrade(type);
  });
  return item;
}

// The rows take the list as an argument because their buttons call back into it; the list in turn
// keeps each row in a field of its own. The root is hidden only after all four are built.
UIListUpgrade* BuildUpgradePanel(Engine& e, GameObject* screen, PupGarage* garage) {
  GameObject* root = Box(e, "UIListUpgrade", screen, {0.5f, 0}, {0, 170}, {1560, 260});
  UIListUpgrade* list = root->AddComponent<UIListUpgrade>();
  list->garage = garage;
  list->uiAcel = BuildUpgradeRow(e, root, list, 0, UPGRADE_TYPE::ACCEL, "garage.stat_accel");
  list->uiSpeed = BuildUpgradeRow(e, root, list, 1, UPGRADE_TYPE::SPEED, "garage.stat_speed");
  list->uiGrip = BuildUpgradeRow(e, root, list, 2, UPGRADE_TYPE::GRIP, "garage.stat_grip");
  list->uiBrake = BuildUpgradeRow(e, root, list, 3, UPGRADE_TYPE::BRAKE, "garage.stat_brake");
  root->SetActive(false);
  return list;
}

// ---- the stat panel ----------------------------------------------------------------------------

CarInfo* BuildCarInfo(Engine& e, GameObject* screen, Ref<PupGarage> garage) {
  GameObject* panel = Box(e, "CarInfo", screen, {0, 0.5f}, {270, 170}, {480, 470});
  Fill(panel, kPanel);
  // Added before the stars are made, because their sprite name is read from its starWhite field.
  CarInfo* info = panel->AddComponent<CarInfo>();
  info->carName = Label(Box(e, "carName", panel, {0.5f, 1}, {0, -40}, {440, 60}), "", 48);
  GameObject* stars = Box(e, "Star", panel, {0.5f, 1}, {0, -100}, {300, 44});
  // Star centres lie at 30, 90, 150, 210 and 270, which spreads five evenly over the 300 wide box
  // with gaps of 16.
  for (int i = 0; i < 5; ++i)
    Fill(Box(e, "Star" + std::to_string(i), stars, {0, 0.5f}, {30.0f + 60 * i, 0}, {44, 44}),
         kAccent, info->starWhite)
        ->raycastTarget = false;
  info->star = stars;
  // Member pointers tie each text key to the CarInfo fields it feeds, so one loop can build all
  // the rows. The loop bound of 4 is written out and has to match the number of entries.
  const struct {
    const char* key;
    Ref<Slider> CarInfo::*slider;
    Ref<Text> CarInfo::*text;
  } rows[] = {{"garage.stat_accel", &CarInfo::accelSlider, &CarInfo::accelTxt},
              {"garage.stat_speed", &CarInfo::speedSlider, &CarInfo::speedTxt},
              {"garage.stat_grip", &CarInfo::gripSlider, &CarInfo::gripTxt},
              {"garage.stat_brake", &CarInfo::brakeSlider, &CarInfo::brakeTxt}};
  for (int i = 0; i < 4; ++i) {
    // Rows fall at -160, -218, -276 and -334. The last one ends at -354, and the upgrade button
    // begins at -370 in the 470 tall panel, so one more row would run into it.
    const float y = -160.0f - 58 * i;
    Label(Box(e, std::string("Name") + rows[i].key, panel, {0, 1}, {110, y}, {190, 40}),
          Tr(rows[i].key), 22, TextAnchor::MiddleLeft);
    GameObject* bar =
        Box(e, std::string("Slider") + rows[i].key, panel, {0, 1}, {300, y}, {170, 18});
    Fill(bar, kGrey)->raycastTarget = false;
    Slider* slider = bar->AddComponent<Slider>();
    slider->interactable = false;  // shows, never takes a drag
    GameObject* fill = Stretch(e, "Fill", bar);
    Fill(fill, kAccent)->raycastTarget = false;
    // The fill is the only part given to the slider; no handle is built, as the bar is for
    // display.
    slider->fillRect = &UiRect(*fill);
    info->*rows[i].slider = slider;
    info->*rows[i].text = Label(
        Box(e, std::string("Value") + rows[i].key, panel, {1, 1}, {-40, y}, {70, 40}), "0", 26);
  }
  Button* upgrade = MakeButton(e, "btnUpgrade", panel, {0.5f, 0}, {0, 60}, {300, 80}, kBlue,
                               Tr("garage.upgrade"));
  OnClick(upgrade, garage, [](PupGarage& g) { g.OnUpgrade(); });
  info->btnUpgrade = upgrade;
  return info;
}

// ---- the coin counter --------------------------------------------------------------------------

void BuildCoinCounter(Engine& e, GameObject* screen) {
  GameObject* box = Box(e, "TopRight", screen, {1, 1}, {-180, -70}, {300, 80});
  Fill(box, kPanel);
  Fill(Box(e, "Coin", box, {0, 0.5f}, {40, 0}, {56, 56}), kAccent, "icon_coin")->raycastTarget =
      false;
  GameObject* number = Box(e, "yourCoin", box, {0.5f, 0.5f}, {30, 0}, {200, 70});
  Text* text = Label(number, "0", 44, TextAnchor::MiddleRight);
  // Sits on the same object as the number's Text, while TopRight on the box gets a reference to
  // that text. PupGarage::UpdateGarage looks TopRight up by type, so no field of the screen needs
  // to hold it.
  number->AddComponent<ScoreTxtCoin>();
  box->AddComponent<TopRight>()->yourCoin = text;
}

}  // namespace

// Adds the whole screen under uiRoot. The order of the later blocks matters: the price, ads and
// unlock labels must exist before the lists that receive them.
void BuildGaragePopup(Engine& e, GameObject& uiRoot, UIManager& manager) {
  Engine::ConstructionScope scope(e);  // wired before any Awake
  GameObject* screen = Stretch(e, "Garage_New", &uiRoot);
  PupGarage* garage = screen->AddComponent<PupGarage>();
  Ref<PupGarage> self = garage;

  // Top row: quit, back, the menus, the coins.
  OnClick(MakeButton(e, "btnQuit", screen, {0, 1}, {70, -70}, {90, 90}, kGrey, "X", 44), self,
          [](PupGarage& g) { g.OnQuitGame(); });
  Button* back =
      MakeButton(e, "btnBack", screen, {0, 1}, {250, -70}, {220, 90}, kGrey, Tr("garage.back"));
  OnClick(back, self, [](PupGarage& g) { g.OnBack(); });
  // Hidden in the Main state: PupGarage::BeginTab shows it when a tab opens and OnBack hides it
  // again.
  back->gameObject().SetActive(false);
  garage->btnBack = back;
  const struct {
    const char* name;
    const char* key;
    void (PupGarage::*op)();
  } menus[] = {{"btnMoreGame", "garage.more_games", &PupGarage::OnMoreGame},
               {"btnGacha", "garage.spin", &PupGarage::OnGacha},
               {"btnDaily", "garage.daily", &PupGarage::OnDaily},
               {"btnSetting", "garage.settings", &PupGarage::OnSetting}};
  for (int i = 0; i < 4; ++i) {
    // Copied out of the table because the handler outlives this function, while the table is a
    // local array.
    auto op = menus[i].op;
    // Button centres run from -1120 in steps of 185 to -565. With a width of 170 they stand 15
    // apart, and the last ends at -480, clear of the coin counter that starts at -330.
    OnClick(MakeButton(e, menus[i].name, screen, {1, 1}, {-1120.0f + 185 * i, -70}, {170, 80},
                       kGrey, Tr(menus[i].key), 28),
            self, [op](PupGarage& g) { (g.*op)(); });
  }
  BuildCoinCounter(e, screen);

  garage->carInfo = BuildCarInfo(e, screen, self);

  // Customisation tabs down the right edge; child 0 of each is its highlight.
  GameObject* tabs = Box(e, "ListButton", screen, {1, 0.5f}, {-150, 170}, {240, 330});
  garage->ListButton = tabs;
  const struct {
    const char* name;
    const char* key;
    Ref<Button> PupGarage::*field;
    void (PupGarage::*op)();
  } tabList[] = {{"btnColor", "garage.paint", &PupGarage::btnColor, &PupGarage::OnColor},
                 {"btnDecal", "garage.decal", &PupGarage::btnDecal, &PupGarage::OnDecal},
                 {"btnWheel", "garage.wheels", &PupGarage::btnWheel, &PupGarage::OnWheel}};
  for (int i = 0; i < 3; ++i) {
    GameObject* tab = Box(e, tabList[i].name, tabs, {0.5f, 1}, {0, -55.0f - 110 * i}, {240, 95});
    // Must stay the first child, ahead of the label, since PupGarage::SetHighlight reaches it by
    // index 0. The tab's own background is a component on the tab itself and does not shift that
    // index.
    GameObject* highlight = Stretch(e, "Highlight", tab);
    Fill(highlight, kAccent, "tab_highlight")->raycastTarget = false;
    highlight->SetActive(false);
    Fill(tab, kGrey, "button");
    Button* b = tab->AddComponent<Button>();
    Label(Stretch(e, "Label", tab), Tr(tabList[i].key), 34);
    auto op = tabList[i].op;
    OnClick(b, self, [op](PupGarage& g) { (g.*op)(); });
    garage->*tabList[i].field = b;
  }

  // The action spot above the list, bottom right: start for an owned car, else how to get it.
  const Vector2 action{-260, 350};
  // Start, buy, ads and level all sit on this one spot, so at most one should be visible.
  // PupGarage::SetActiveButtonBuy makes the choice for the Main state; start is the one left on
  // here.
  Button* start =
      MakeButton(e, "btnStart", screen, {1, 0}, action, {380, 110}, kGreen, Tr("garage.start"), 44);
  garage->btnStart = start;
  Button* buy = MakeButton(e, "btnBuy", screen, {1, 0}, action, {380, 110}, kAccent, "");
  // The name "Lock" is a key: PupGarage finds this child by it to show or hide the padlock.
  Fill(Box(e, "Lock", &buy->gameObject(), {0, 0.5f}, {45, 0}, {50, 50}), kGrey, "icon_lock")
      ->raycastTarget = false;
  Text* price =
      Label(Box(e, "txtPrice", &buy->gameObject(), {0.5f, 0.5f}, {25, 0}, {290, 90}), "", 40);
  garage->btnBuy = buy;
  Button* buyAds = MakeButton(e, "btnBuyAds", screen, {1, 0}, action, {380, 110}, kBlue, "");
  Text* ads = Label(Stretch(e, "txtAds", &buyAds->gameObject()), "", 38);
  garage->btnBuyAds = buyAds;
  // A plain box without a Button, so it takes no click. PupGarage shows it for cars priced by
  // LEVEL or DAY.
  GameObject* level = Box(e, "btnLevel", screen, {1, 0}, action, {480, 110});
  Fill(level, kGrey);
  Text* unlock = Label(Stretch(e, "txtUnlock", level), "", 36);
  garage->btnLevel = level;
  for (GameObject* o : {&buy->gameObject(), &buyAds->gameObject(), level}) o->SetActive(false);

  UIListCar* cars = BuildList<UIListCar>(e, screen, "UIListCar", CarItemTemplate(), price);
  // Only the car list gets the ads and unlock labels; the paint, decal and wheel lists share just
  // the price label.
  cars->txtAds = ads;
  cars->txtUnlock = unlock;
  garage->uiListCar = cars;
  garage->uiListColor = BuildList<UIListColor>(
      e, screen, "UIListColor", CustomItemTemplate<UIColorItem>("UIColorItem"), price);
  garage->uiListDecal = BuildList<UIListDecal>(
      e, screen, "UIListDecal", CustomItemTemplate<UIDecalItem>("UIDecalItem"), price);
  garage->uiListWheel = BuildList<UIListWheel>(
      e, screen, "UIListWheel", CustomItemTemplate<UIWheelItem>("UIWheelItem"), price);
  garage->uiListUpgrade = BuildUpgradePanel(e, screen, garage);

  // Left hidden, so the work in PupGarage::OnEnable, such as subscribing the buy and start buttons
  // and entering Main, waits until the screen is shown.
  screen->SetActive(false);
  manager.Garage = garage;

  // The drag surface over the showroom turns the camera.
  if (GameObject* drag = manager.UIDrag.get()) {
    // A surface needs a graphic to be hit by the pointer, and a clear one stays invisible. Both
    // tests keep a second call from adding the components twice.
    if (!drag->GetComponent<Graphic>()) Fill(drag, Color::clear());
    if (!drag->GetComponent<UIDragGarage>()) drag->AddComponent<UIDragGarage>();
  }
}
