/*
 * Checks that the setting widgets start from the player's record and write a press back to it, to
 * the running vehicle system and, with autoSave on, to the store. Widgets are built under one
 * canvas inside a construction scope, and a frame then starts them, so the record and the widget's
 * options must be set before that frame. The last test stands apart and checks how the canvas
 * scaler follows the screen's shape.
 */
#include "menus/setting_widgets.h"

#include <gtest/gtest.h>

#include "game/game_controller.h"
#include "menus/menu_layout.h"
#include "platform/core/game_object.h"
#include "platform/vehicle/vehicle.h"
#include "scenes/shell_test_support.h"

namespace {

// The game controller alone, started, with its record saved once.
struct WidgetWorld {
  WidgetWorld() {
    controller = world.engine.CreateObject("GameController")->AddComponent<GameController>();
    world.engine.RunFrames(1);
    canvas = CreateUiObject(world.engine, "Canvas", nullptr);
    canvas->AddComponent<Canvas>();
  }
  // Returns the live record, so a test's edit is what the next widget to start will read.
  PlayerModel& record() { return controller->_player; }
  ShellWorld world;
  GameController* controller = nullptr;
  GameObject* canvas = nullptr;
};

// A chooser with `options` options: previous, next, and the options container.
btnPreNext* MakeChooser(WidgetWorld& w, int options, bool setLoop) {
  Engine& e = w.world.engine;
  Engine::ConstructionScope scope(e);
  GameObject* obj = CreateUiObject(e, "Chooser", w.canvas);
  // Child order matters: the previous button is child 0, the next button child 1 and the options
  // container child 2. The helpers below find them by these indexes, and inside a button the arrow
  // is child 1.
  for (const char* name : {"btnPre", "btnNext"}) {
    GameObject* b = CreateUiObject(e, name, obj);
    b->AddComponent<Image>();
    b->AddComponent<Button>();
    CreateUiObject(e, "Label", b);
    CreateUiObject(e, "Arrow", b)->AddComponent<Image>();
  }
  GameObject* list = CreateUiObject(e, "Options", obj);
  for (int i = 0; i < options; ++i) CreateUiObject(e, "Option" + std::to_string(i), list);
  btnPreNext* chooser = obj->AddComponent<btnPreNext>();
  chooser->setLoop = setLoop;
  chooser->autoSave = true;
  return chooser;
}

// Takes 0 for previous or 1 for next; child 2 is the options container and has no Button.
Button* ChooserButton(btnPreNext* c, int i) {
  return c->transform().GetChild(i)->gameObject().GetComponent<Button>();
}
bool OptionShown(btnPreNext* c, int i) {
  return c->transform().GetChild(2)->GetChild(i)->gameObject().activeSelf();
}

TEST(SettingWidgets, TheControlsChooserMapsOptionsToDriveTypes) {
  WidgetWorld w;
  // Set before the chooser starts, because its first index comes from the record: SteeringWheel
  // gives 0 and TouchButtons gives 1.
  w.record().driveType = VehicleControlKind::SteeringWheel;
  btnPreNext* chooser = MakeChooser(w, 2, false);
  w.world.engine.RunFrames(1);
  EXPECT_EQ(chooser->activeIndex, 0);
  EXPECT_TRUE(OptionShown(chooser, 0));
  EXPECT_FALSE(OptionShown(chooser, 1));
  EXPECT_FALSE(ChooserButton(chooser, 0)->interactable);

  // A real click on next moves the index from 0 to 1, and the new type must reach the record, the
  // store and the vehicle system alike.
  ASSERT_TRUE(ClickButton(ChooserButton(chooser, 1)));
  EXPECT_EQ(w.record().driveType, VehicleControlKind::TouchButtons);
  EXPECT_EQ(w.world.Stored()->driveType, VehicleControlKind::TouchButtons);
  EXPECT_EQ(Vehicles(w.world.engine).controlKind(), ControlKind::TouchButtons);
  EXPECT_TRUE(OptionShown(chooser, 1));
  EXPECT_FALSE(ChooserButton(chooser, 1)->interactable);  // no loop: stops at the last

  w.record().driveType = VehicleControlKind::TouchButtons;
  btnPreNext* second = MakeChooser(w, 2, false);
  w.world.engine.RunFrames(1);
  EXPECT_EQ(second->activeIndex, 1);
}

TEST(SettingWidgets, AChooserWithoutLoopDisablesItsEndsAndOneOrNoOptionDisablesBoth) {
  WidgetWorld w;
  btnPreNext* three = MakeChooser(w, 3, false);
  three->settingType = SettingType::Graphic;  // writes nothing
  btnPreNext* one = MakeChooser(w, 1, true);
  w.world.engine.RunFrames(1);
  EXPECT_FALSE(ChooserButton(three, 0)->interactable);
  EXPECT_TRUE(ChooserButton(three, 1)->interactable);
  // Two steps go from option 0 to option 2, the last of three, where next is disabled and previous
  // is usable again.
  three->SetActive(+1);
  three->SetActive(+1);
  EXPECT_TRUE(ChooserButton(three, 0)->interactable);
  EXPECT_FALSE(ChooserButton(three, 1)->interactable);
  EXPECT_TRUE(OptionShown(three, 2));
  // This chooser has setLoop on, yet with a single option there is nowhere to go, so both buttons
  // are still disabled.
  EXPECT_FALSE(ChooserButton(one, 0)->interactable);
  EXPECT_FALSE(ChooserButton(one, 1)->interactable);
  EXPECT_EQ(
      ChooserButton(one, 1)->transform().GetChild(1)->gameObject().GetComponent<Image>()->color,
      one->offColor);

  // With no options a step must write nothing. The record holds the type of index 1, so a stray
  // write of index 0 would show up as SteeringWheel.
  w.record().driveType = VehicleControlKind::TouchButtons;
  btnPreNext* none = MakeChooser(w, 0, false);
  w.world.engine.RunFrames(1);
  none->SetActive(+1);
  EXPECT_EQ(w.record().driveType, VehicleControlKind::TouchButtons);
}

TEST(SettingWidgets, ASoundToggleWithoutAutoSaveChangesOnlyTheRecordInMemory) {
  WidgetWorld w;
  GameObject* obj = nullptr;
  {
    Engine::ConstructionScope scope(w.world.engine);
    obj = CreateUiObject(w.world.engine, "Toggle", w.canvas);
    obj->AddComponent<Image>();
    ToggleSwitch* t = obj->AddComponent<ToggleSwitch>();
    t->settingType = SettingType::Sound;
    t->backgroundImage = obj->GetComponent<Image>();
  }
  w.world.engine.RunFrames(1);
  ToggleSwitch* toggle = obj->GetComponent<ToggleSwitch>();
  EXPECT_TRUE(toggle->isOn());  // a new record has sound on
  int changes = 0;
  // Adds 10 for on and 1 for off, so a total of 1 means exactly one event, and that it was off.
  toggle->valueChanged.Subscribe([&](bool on) { changes += on ? 10 : 1; });
  // Taken after the start-up frame, so only writes caused by the press are compared.
  const int writes = w.world.store.writes;
  PointerEventData e;
  toggle->OnPointerDown(e);
  EXPECT_FALSE(w.record().sound);
  EXPECT_FALSE(Vehicles(w.world.engine).settings.audio);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(w.world.store.writes, writes);
  // Gives the background time to reach its off colour before it is compared.
  w.world.engine.RunSeconds(0.3f);
  EXPECT_EQ(toggle->backgroundImage->color, toggle->offColor);

  toggle->autoSave = true;
  toggle->Toggle(true);
  EXPECT_TRUE(w.world.Stored()->sound);
}

TEST(SettingWidgets, AHandSwitchOnLeftMarksItsHandAndAPressGoesRight) {
  WidgetWorld w;
  HandSwitch* hand = nullptr;
  {
    Engine::ConstructionScope scope(w.world.engine);
    GameObject* obj = CreateUiObject(w.world.engine, "Hands", w.canvas);
    hand = obj->AddComponent<HandSwitch>();
    hand->autoSave = true;
    // handOn is built first and stands for left, handOff for right. In each, child 0 is the marked
    // picture, which the checks below look at.
    for (Ref<GameObject>* side : {&hand->handOn, &hand->handOff}) {
      GameObject* h = CreateUiObject(w.world.engine, "Hand", obj);
      CreateUiObject(w.world.engine, "Marked", h);
      CreateUiObject(w.world.engine, "Unmarked", h);
      *side = h;
    }
  }
  w.world.engine.RunFrames(1);
  EXPECT_TRUE(hand->isOn());
  EXPECT_TRUE(hand->handOn->transform().GetChild(0)->gameObject().activeSelf());
  EXPECT_FALSE(hand->handOff->transform().GetChild(0)->gameObject().activeSelf());
  PointerEventData e;
  // The switch starts on, meaning left; one press turns it off, which stores Right and moves the
  // mark to handOff.
  hand->OnPointerDown(e);
  EXPECT_EQ(w.world.Stored()->driveDirect, PlayerModel::DriveDirect::Right);
  EXPECT_TRUE(hand->handOff->transform().GetChild(0)->gameObject().activeSelf());
}

TEST(SettingWidgets, TheCanvasMatchesWidthOnlyBelowSixteenByNine) {
  // 1024 by 768 is about 1.33, below 16:9 (about 1.78), so the match becomes 0, width only. 2000
  // by 1000 is 2, so the 0.5 set below stays.
  struct Case {
    int w, h;
    float match;
  } cases[] = {{1024, 768, 0}, {2000, 1000, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    ShellWorld world;
    // Set before the canvas is built, so its components wake with this screen shape.
    world.engine.application().SetScreenSize(c.w, c.h);
    CanvasScaler* scaler = nullptr;
    {
      Engine::ConstructionScope scope(world.engine);  // the scene's value is set before Awake
      GameObject* obj = CreateUiObject(world.engine, "Canvas", nullptr);
      scaler = obj->AddComponent<CanvasScaler>();
      scaler->matchWidthOrHeight = 0.5f;
      obj->AddComponent<CanvasScale>();
    }
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, c.match);
  }
}

}  // namespace
