/*
 * Builds the level's HUD in code as one tree of objects and connects its parts by pointer. Input
 * takes two paths: the drive controls and nitro write held state through DriveButton, while pause,
 * respawn and magnet call the DashboardDisplay on a click. Creation order matters, since later
 * siblings are drawn over earlier ones: controls, dashboard, coin counter, then the spray layer.
 * The level controller is connected last, once everything it receives exists.
 */
#include "hud/level_hud.h"

#include "hud/dashboard_display.h"
#include "hud/dashboard_position.h"
#include "hud/drive_button.h"
#include "hud/score_txt_coin.h"
#include "hud/top_right.h"
#include "hud/ui_widgets.h"
#include "level/level_controller.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"

using namespace widgets;

namespace {

constexpr int kHudSortingOrder = 5;  // under the pop-ups of the UI canvas (10)

Template CoinPicture() {
  return Template{"Coin", [](GameObject& coin) {
                    RectTransform& rect = UiRect(coin);
                    rect.SetSizeDelta({64, 64});
                    Image* image = coin.AddComponent<Image>();
                    image->sprite = "coin";
                    image->color = Style::Gold();
                    // Flying coins cross the whole screen; without this they would catch presses
                    // meant for the buttons beneath.
                    image->raycastTarget = false;
                  }};
}

// A round HUD button with a short label.
Button* HudButton(Engine& engine, const char* name, GameObject* parent, Vector2 anchor,
                  Vector2 offset, const Txt& label, Color color) {
  // The holder carries the anchoring and the button sits centred inside it at the same size.
  // Callers reach the holder as the button's parent and pass it to the dashboard.
  GameObject* holder = Anchored(engine, name, parent, anchor, offset, {150, 150});
  Button* button = MakeButton(engine, "Button", holder, {0, 0}, {150, 150}, label, color, {});
  // MakeButton derives the label size from the height, which gives over 60 for 150 units; a word
  // such as the respawn label needs less.
  ButtonLabel(button)->fontSize = 28;
  return button;
}

// The translucent image is the touch area, as the label lets presses through. DriveButton sits on
// the same object as that image.
DriveButton* Control(Engine& engine, const char* name, GameObject* group, Vector2 anchor,
                     Vector2 offset, const std::string& label, DriveControl control) {
  GameObject* obj = Anchored(engine, name, group, anchor, offset, {200, 200});
  Fill(obj, Color{1, 1, 1, 0.35f}, "control");
  Label(FullScreen(engine, "Text", obj), label, 60);
  DriveButton* button = obj->AddComponent<DriveButton>();
  button->control = control;
  return button;
}

void BuildCoinCounter(Engine& engine, GameObject* canvas) {
  GameObject* box = Anchored(engine, "TopRight", canvas, {1, 1}, {-30, -30}, {360, 90});
  Fill(box, Color{0, 0, 0, 0.45f}, "counter_frame");
  GameObject* icon = Box(engine, "CoinIcon", box, {-130, 0}, {70, 70});
  Fill(icon, Style::Gold(), "coin")->raycastTarget = false;
  GameObject* number = Box(engine, "txtCoin", box, {40, 0}, {260, 80});
  Text* coins = Label(number, "0", 48);
  // TopRight::AddCoin looks for this component on the object of `yourCoin`, so it must share the
  // object with the text; otherwise the number jumps instead of counting.
  number->AddComponent<ScoreTxtCoin>();
  TopRight* counter = box->AddComponent<TopRight>();
  counter->yourCoin = coins;
  counter->targetPosition = icon;
  counter->spawnObj = CoinPicture();
  counter->txtAddCoin =
      Label(Box(engine, "txtAddCoin", box, {40, -70}, {260, 50}), "", 34, Style::Gold());
}

}  // namespace

DashboardDisplay* BuildLevelHud(Engine& engine, GameObject& levelRoot) {
  // Lives until the function returns, so components and the fields assigned after adding them fall
  // within one scope. TopRight::OnEnable, for one, reads `yourCoin`, which is set only after the
  // component is added.
  Engine::ConstructionScope scope(engine);

  GameObject* canvas = CreateUiObject(engine, "LevelHud", &levelRoot);
  canvas->AddComponent<Canvas>()->sortingOrder = kHudSortingOrder;
  CanvasScaler* scaler = canvas->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  // Sizes and offsets below are in units of this resolution; the 0.5 match weighs width and height
  // equally.
  scaler->referenceResolution = {1920, 1080};
  scaler->matchWidthOrHeight = 0.5f;

  // The drive controls first, so the HUD's buttons sit on top of them.
  GameObject* controls = FullScreen(engine, "Controls", canvas);
  // DashboardPosition sits on the parent and rescales this group and its direct children, so each
  // drive control has to be a direct child. Nitro is built under the dashboard instead and is not
  // mirrored or shrunk.
  GameObject* group = FullScreen(engine, "ControlGroup", controls);
  // The pivot equals the anchor, so offsets run from the screen corner to the control's nearest
  // corner. Left covers 40 to 240 units from the left edge and Right 280 to 480; Gas and Brake use
  // the same distances from the right edge.
  Control(engine, "Left", group, {0, 0}, {40, 40}, "<", DriveControl::Left);
  Control(engine, "Right", group, {0, 0}, {280, 40}, ">", DriveControl::Right);
  Control(engine, "Brake", group, {1, 0}, {-280, 40}, "v", DriveControl::Brake);
  Control(engine, "Gas", group, {1, 0}, {-40, 40}, "^", DriveControl::Gas);
  controls->AddComponent<DashboardPosition>()->ControlGroup = group;

  GameObject* hud = FullScreen(engine, "Dashboard", canvas);
  DashboardDisplay* dashboard = hud->AddComponent<DashboardDisplay>();

  GameObject* timeBox = Anchored(engine, "Time", hud, {0.5f, 1}, {0, -24}, {420, 100});
  Fill(timeBox, Color{0, 0, 0, 0.45f}, "time_frame");
  dashboard->txtTime = Label(FullScreen(engine, "txtTime", timeBox), "00:00:000", 60);

  GameObject* speed = Anchored(engine, "Speed", hud, {0.5f, 0}, {0, 30}, {300, 130});
  dashboard->KMHLabel = Label(Box(engine, "KMHLabel", speed, {0, 20}, {300, 90}), "00", 80);
  Label(Box(engine, "Unit", speed, {0, -45}, {300, 40}), Key("hud.kmh"), 30, Style::TextLight());

  Button* pause = HudButton(engine, "btnSettings", hud, {0, 1}, {30, -30}, "II", Style::Plain());
  pause->onClick.Subscribe([dashboard] { dashboard->OnPause(); }, pause);
  dashboard->btnSettings = &pause->transform().parent()->gameObject();

  Button* respawn = HudButton(engine, "btnRespawn", hud, {1, 0.5f}, {-30, 200}, Key("hud.respawn"),
                              Style::Plain());
  respawn->onClick.Subscribe([dashboard] { dashboard->OnClickCheckPoint(); }, respawn);
  dashboard->btnRespawn = &respawn->transform().parent()->gameObject();

  Button* magnet =
      HudButton(engine, "btnMagnet", hud, {1, 0.5f}, {-30, 20}, Key("hud.magnet"), Style::Ads());
  magnet->onClick.Subscribe([dashboard] { dashboard->OnClickMagnet(); }, magnet);
  GameObject* magnetHolder = &magnet->transform().parent()->gameObject();
  dashboard->btnMagnet = magnetHolder;
  // A child of the holder made after the button, so it is drawn over it. At 180 units it reaches
  // 15 past the button on each side, and it ignores presses so that the magnet stays clickable.
  GameObject* glow = Box(engine, "MagnetOn", magnetHolder, {0, 0}, {180, 180});
  Fill(glow, Color{1, 0.84f, 0.2f, 0.4f}, "magnet_glow")->raycastTarget = false;
  glow->SetActive(false);
  dashboard->magnetGlow = glow;

  // Nitro acts while held, so it gets a DriveButton and no click handler. The three buttons on
  // this edge sit at 200, 20 and -160: steps of 180 for a height of 150, leaving gaps of 30.
  GameObject* nitro = Anchored(engine, "btnNOS", hud, {1, 0.5f}, {-30, -160}, {150, 150});
  Fill(nitro, Style::Accent(), "nitro");
  Label(FullScreen(engine, "Text", nitro), Key("hud.nitro"), 28);
  nitro->AddComponent<DriveButton>()->control = DriveControl::Boost;
  dashboard->btnNOS = nitro;

  BuildCoinCounter(engine, canvas);

  // Where coin sprays land; above everything else of the HUD.
  GameObject* sprays = FullScreen(engine, "UIanimation", canvas);
  // The coin counter finds this object by its tag. The counter is built first, so
  // TopRight::SpawnObj searches again if its zone is still empty.
  sprays->tag = "UIanimation";

  if (LevelController* level = levelRoot.GetComponent<LevelController>()) {
    level->dashboard = dashboard;
    // A control canvas that is already assigned is kept, whereas `dashboard` is replaced on each
    // build.
    if (!level->controlCanvas) level->controlCanvas = controls;
  }
  return dashboard;
}
