/*
 * Builds the menu pop-ups in code and hands them to the UI manager. For each one a builder creates
 * the object, lays out its panel, stores the widgets in the component's fields and connects the
 * buttons to its methods; the object is left switched off until something opens it. Repeated
 * items, such as languages, days and wheel sectors, are described as templates that the pop-ups
 * instantiate themselves. The car offer is kept in a file-level reference instead of the manager
 * and is opened through ShowClaimCar. A small component on the UI root also watches for the
 * player's return to the application.
 */
#include "menus/menu_popups.h"

#include <string>

#include "ads/ad_native_panel.h"
#include "game/data_manager.h"
#include "game/local_config.h"
#include "menus/ads_bridge.h"
#include "menus/claim_popup.h"
#include "menus/daily_popup.h"
#include "menus/gacha_popup.h"
#include "menus/language_popup.h"
#include "menus/menu_layout.h"
#include "menus/rate_popup.h"
#include "menus/setting_popup.h"
#include "menus/setting_widgets.h"
#include "platform/app/application.h"
#include "platform/app/settings.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/number_format.h"
#include "platform/i18n/i18n.h"
#include "platform/i18n/localized_text.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

using namespace menu_layout;

namespace {

// Clears the advertising controller's "left for the store" flag when the player comes back, so
// that it cannot keep a later level out of normal time.
class StoreReturnWatch : public Component {
 public:
  void Start() override {
    // The application has one notification slot; whatever is there keeps being called.
    Application& app = engine().application();
    // The old handler is copied before the slot is overwritten, and it may be empty, hence the
    // test before the call below.
    std::function<void(bool)> previous = app.onPause;
    // The handler stays in the application's slot and can outlive this component, so it holds a
    // Ref and tests it instead of relying on a bare this.
    Ref<StoreReturnWatch> self(this);
    app.onPause = [previous, self](bool paused) {
      if (previous) previous(paused);
      // A frame later: whatever handles the return to the game this frame still sees the flag.
      if (!paused && self) self->StartRoutine(ClearNextFrame());
    };
  }

 private:
  // Static, because it touches nothing of the component; the instance only serves to run the
  // routine.
  static Routine ClearNextFrame() {
    co_await NextFrame{};
    menu_ads::SetHideApp(false);
  }
};

// Set by BuildClaimCar and read by ShowClaimCar; empty until the pop-ups have been built.
Ref<pupClaimCar> claimCarPanel;

// The component is added first and the object switched off after it, while the builder fills in
// the fields only once this has returned. Code in P that runs on creation therefore has to cope
// with empty fields, as PupSelectLanguage::BuildItems does by returning early and trying again in
// OnEnable.
template <class P>
P* MakePopup(Engine& engine, GameObject& root, const std::string& name) {
  GameObject* obj = Full(engine, name, &root);
  P* popup = obj->AddComponent<P>();
  obj->SetActive(false);
  return popup;
}

// Sits 60 units in from the panel's top right corner: a panel of 1100 x 860 puts it at (490, 370).
// The caller connects the click, since the pop-ups close in different ways.
Button* CloseButton(Engine& engine, GameObject* panel, Vector2 panelSize) {
  return MakeButton(engine, "btnClose", panel, {panelSize.x / 2 - 60, panelSize.y / 2 - 60},
                    {90, 90}, "X", kGrey);
}

// The labels share one column, 360 wide around x = -300, so they run from -480 to -120 and leave
// the right side of the row to the controls.
Text* RowLabel(Engine& engine, GameObject* panel, const std::string& name, float y,
               const std::string& text) {
  Text* label = LabelBox(engine, name, panel, {-300, y}, {360, 80}, text, 40);
  label->alignment = TextAnchor::MiddleLeft;
  return label;
}

// A strip for the first-run native advertisement, filled by the advertising controller.
GameObject* NativePanel(Engine& engine, GameObject* parent, Vector2 position, Vector2 size) {
  GameObject* obj = Box(engine, "NativeAd", parent, position, size);
  Fill(obj, Color{0.95f, 0.95f, 0.95f, 1}, "ui/native_ad");
  AdNativePanel* panel = obj->AddComponent<AdNativePanel>();
  // The parts are placed from the strip's width. At 1000 wide the icon is centred at x = -450, the
  // texts are 640 wide and run from -380 to 260, and the action button runs from 280 to 480.
  panel->adIcon = Fill(Box(engine, "adIcon", obj, {-size.x / 2 + 50, 0}, {70, 70}), Color::white());
  panel->adHeadline = LabelBox(engine, "adHeadline", obj, {-60, 15}, {size.x - 360, 40}, "", 30);
  panel->adBody = LabelBox(engine, "adBody", obj, {-60, -22}, {size.x - 360, 34}, "", 24);
  panel->adCTA =
      &MakeButton(engine, "adCTA", obj, {size.x / 2 - 120, 0}, {200, 70}, "", kBlue)->gameObject();
  // MakeButton puts its label at child 0, which is where the call-to-action text is found.
  panel->adCallToAction = panel->adCTA->transform().GetChild(0)->gameObject().GetComponent<Text>();
  // Dark text, because the strip behind it is nearly white.
  for (const Ref<Text>* t : {&panel->adHeadline, &panel->adBody})
    (*t)->color = Color{0.1f, 0.1f, 0.12f, 1};
  // Starts hidden; the first-run pop-ups pass it to menu_ads::SetNativeOpen each time they are
  // enabled.
  obj->SetActive(false);
  return obj;
}

// ---- settings -----------------------------------------------------------------------------------

pupSetting* BuildSetting(Engine& engine, GameObject& root) {
  pupSetting* popup = MakePopup<pupSetting>(engine, root, "Setting");
  const Vector2 size{1100, 860};
  GameObject* panel = Window(engine, &popup->gameObject(), size, "settings.title");
  // Closing goes through the manager here, not through the pop-up as in most of the other
  // builders, and does nothing when there is no manager.
  CloseButton(engine, panel, size)->onClick.Subscribe([] {
    if (UIManager::Instance) UIManager::Instance->CloseSetting();
  });

  RowLabel(engine, panel, "lblSound", 230, "settings.sound");
  // The on and off buttons lie on the same spot, so only one of them should be visible at a time.
  // Each label names the present state and the tap asks for the opposite: the "on" button passes
  // false and the "off" button passes true. Music below works the same way.
  popup->btnSoundOn =
      MakeButton(engine, "btnSoundOn", panel, {200, 230}, {260, 90}, "settings.on", kGreen);
  popup->btnSoundOff =
      MakeButton(engine, "btnSoundOff", panel, {200, 230}, {260, 90}, "settings.off", kGrey);
  popup->btnSoundOn->onClick.Subscribe([popup] { popup->OnChangeSound(false); }, popup);
  popup->btnSoundOff->onClick.Subscribe([popup] { popup->OnChangeSound(true); }, popup);

  RowLabel(engine, panel, "lblMusic", 110, "settings.music");
  popup->btnMusicOn =
      MakeButton(engine, "btnMusicOn", panel, {200, 110}, {260, 90}, "settings.on", kGreen);
  popup->btnMusicOff =
      MakeButton(engine, "btnMusicOff", panel, {200, 110}, {260, 90}, "settings.off", kGrey);
  popup->btnMusicOn->onClick.Subscribe([popup] { popup->OnChangeMusic(false); }, popup);
  popup->btnMusicOff->onClick.Subscribe([popup] { popup->OnChangeMusic(true); }, popup);

  RowLabel(engine, panel, "lblControls", -10, "settings.controls");
  popup->btnButton =
      MakeChoice(engine, "btnButton", panel, {60, -10}, {260, 90}, "settings.buttons");
  popup->btnSteering =
      MakeChoice(engine, "btnSteering", panel, {340, -10}, {260, 90}, "settings.steering");
  // The numbers are the stored choice: 1 stands for buttons and 0 for steering. They do not follow
  // the order on screen, where buttons come first.
  popup->btnButton->onClick.Subscribe([popup] { popup->OnChangeController(1); }, popup);
  popup->btnSteering->onClick.Subscribe([popup] { popup->OnChangeController(0); }, popup);

  RowLabel(engine, panel, "lblHand", -130, "settings.hand");
  popup->btnDriveLeft =
      MakeChoice(engine, "btnDriveLeft", panel, {60, -130}, {260, 90}, "settings.left");
  popup->btnDriveRight =
      MakeChoice(engine, "btnDriveRight", panel, {340, -130}, {260, 90}, "settings.right");
  // Here 0 is left and 1 is right.
  popup->btnDriveLeft->onClick.Subscribe([popup] { popup->OnChangeDriveDirect(0); }, popup);
  popup->btnDriveRight->onClick.Subscribe([popup] { popup->OnChangeDriveDirect(1); }, popup);

  // The shadow switch: the one setting the buttons above do not cover.
  RowLabel(engine, panel, "lblShadow", -250, "settings.shadow");
  GameObject* track = Box(engine, "ShadowSwitch", panel, {200, -250}, {140, 70});
  ToggleSwitch* shadow = track->AddComponent<ToggleSwitch>();
  shadow->settingType = SettingType::Shadow;
  shadow->autoSave = true;
  // Track and knob are built in the off look, using the switch's own offColor and offX, so the
  // picture agrees with the component's values from the start.
  shadow->backgroundImage = Fill(track, shadow->offColor, "ui/switch_track");
  GameObject* knob = Box(engine, "Knob", track, {shadow->offX, 0}, {64, 64});
  Fill(knob, Color::white(), "ui/switch_knob")->raycastTarget = false;
  shadow->toggleIndicator = &UiRect(*knob);
  return popup;
}

// ---- first-run questions ------------------------------------------------------------------------

Template LanguageItem() {
  return Template{"LanguageItem", [](GameObject& item) {
                    Engine& engine = item.engine();
                    UiRect(item).SetSizeDelta({640, 110});
                    Fill(&item, kUnmarked, "ui/btn_choice_off");
                    item.AddComponent<Button>();
                    // The flag picture; a faint frame until the art exists.
                    Fill(Box(engine, "Flag", &item, {-250, 0}, {110, 74}), Color{1, 1, 1, 0.25f})
                        ->raycastTarget = false;
                    LabelBox(engine, "Name", &item, {60, 0}, {440, 90}, "", 48);
                  }};
}

PupSelectLanguage* BuildLanguage(Engine& engine, GameObject& root, DataManager* data) {
  auto* popup = MakePopup<PupSelectLanguage>(engine, root, "Language");
  const Vector2 size{1000, 1000};
  GameObject* panel = Window(engine, &popup->gameObject(), size, "language.title");
  // Without a data manager the list stays empty and the pop-up falls back on the catalog when it
  // wakes.
  if (data) popup->language = data->catalog.languages;
  // The items are stacked around the centre of this box. With 110 high items 130 apart, four of
  // them take 3 * 130 + 110 = 500 of its 560 units.
  popup->Languages = Box(engine, "Languages", panel, {0, 60}, {660, 560});
  popup->LanguageTemplate = LanguageItem();
  Button* done = MakeButton(engine, "btnDone", panel, {0, -330}, {360, 100}, "common.done", kGreen);
  done->onClick.Subscribe([popup] { popup->OnSaveLanguage(); }, popup);
  popup->btnDone = &done->gameObject();
  popup->txtAutoClose = LabelBox(engine, "txtAutoClose", panel, {0, -440}, {900, 60}, "", 32);
  // Attached to the pop-up and not to the panel, so its position counts from the centre of the
  // whole pop-up.
  popup->adNative = NativePanel(engine, &popup->gameObject(), {0, -490}, {1000, 90});
  return popup;
}

PupAge* BuildAge(Engine& engine, GameObject& root) {
  auto* popup = MakePopup<PupAge>(engine, root, "Age");
  const Vector2 size{1000, 800};
  GameObject* panel = Window(engine, &popup->gameObject(), size, "age.title");
  // The "18" is only a first text; PupAge::ShowAge replaces it as soon as the pop-up is enabled.
  popup->txtAge = LabelBox(engine, "txtAge", panel, {0, 60}, {360, 200}, "18", 140);
  popup->btnPre = MakeButton(engine, "btnPre", panel, {-320, 60}, {150, 150}, "<", kBlue);
  popup->btnNext = MakeButton(engine, "btnNext", panel, {320, 60}, {150, 150}, ">", kBlue);
  // The handlers pass a step and not an age; ShowAge switches a button off once the age is one
  // past its bound.
  popup->btnPre->onClick.Subscribe([popup] { popup->SetAge(-1); }, popup);
  popup->btnNext->onClick.Subscribe([popup] { popup->SetAge(+1); }, popup);
  Button* done = MakeButton(engine, "btnDone", panel, {0, -200}, {360, 100}, "common.done", kGreen);
  done->onClick.Subscribe([popup] { popup->OnChooseAge(); }, popup);
  popup->btnDone = &done->gameObject();
  // Its own box: a choice hides the box, never the panel.
  GameObject* autoClose = Box(engine, "AutoClose", panel, {0, -320}, {900, 60});
  // The text fills the box made above, which makes that box its parent, the object PupAge hides
  // and shows.
  popup->txtAutoClose = Label(Full(engine, "txtAutoClose", autoClose), "", 32);
  popup->nativeAds = NativePanel(engine, &popup->gameObject(), {0, -490}, {1000, 90});
  return popup;
}

// ---- rating, notice, coming soon ----------------------------------------------------------------

pupRate* BuildRate(Engine& engine, GameObject& root, const std::string& storeUrl) {
  auto* popup = MakePopup<pupRate>(engine, root, "Rate");
  popup->storeUrl = storeUrl;
  popup->bundle_android = engine.application().identifier;
  const Vector2 size{1000, 640};
  GameObject* panel = Window(engine, &popup->gameObject(), size, "rate.title");
  Text* content = LabelBox(engine, "txtContent", panel, {0, 60}, {860, 200}, "rate.text", 44);
  // "rate.text" is a texts key, so Label has already added a LocalizedText and shown the text
  // without its argument. The bonus is filled in afterwards, and Refresh is needed to put it into
  // the visible text.
  if (auto* localized = content->gameObject().GetComponent<LocalizedText>()) {
    localized->args = {FormatN0(LocalConfig::bonusRate)};
    localized->Refresh();
  }
  MakeButton(engine, "btnRate", panel, {180, -180}, {320, 100}, "rate.rate", kGreen)
      ->onClick.Subscribe([popup] { popup->OnClickRate(); }, popup);
  MakeButton(engine, "btnIgnore", panel, {-180, -180}, {320, 100}, "rate.ignore", kGrey)
      ->onClick.Subscribe([popup] { popup->OnClickIgnore(); }, popup);
  return popup;
}

pupTextNotify* BuildTextNotify(Engine& engine, GameObject& root) {
  auto* popup = MakePopup<pupTextNotify>(engine, root, "TextNotify");
  const Vector2 size{1000, 640};
  // The empty title gives a plain label without LocalizedText. It is still the panel's first
  // child, so the next line can take it as the title that the notice fills in.
  GameObject* panel = Window(engine, &popup->gameObject(), size, "");
  popup->txtTitle = panel->transform().GetChild(0)->gameObject().GetComponent<Text>();
  popup->txtContent = LabelBox(engine, "txtContent", panel, {0, 40}, {880, 260}, "", 42);
  MakeButton(engine, "btnConfirm", panel, {180, -200}, {320, 100}, "common.confirm", kGreen)
      ->onClick.Subscribe([popup] { popup->OnConfirm(); }, popup);
  MakeButton(engine, "btnCancel", panel, {-180, -200}, {320, 100}, "common.cancel", kGrey)
      ->onClick.Subscribe([popup] { popup->OnClose(); }, popup);
  return popup;
}

void BuildComing(Engine& engine, GameObject& root) {
  // Built without MakePopup and not handed to the manager, so it is switched off by hand at the
  // end.
  GameObject* obj = Full(engine, "Coming", &root);
  pupComing* coming = obj->AddComponent<pupComing>();
  const Vector2 size{800, 480};
  GameObject* panel = Window(engine, obj, size, "coming.title");
  LabelBox(engine, "txtContent", panel, {0, 20}, {700, 140}, "coming.text", 40);
  // Held as a Ref and tested after OnClose, so the handler does not touch an object that has gone
  // in the meantime.
  Ref<GameObject> self = obj;
  MakeButton(engine, "btnOk", panel, {0, -150}, {300, 100}, "common.ok", kGreen)
      ->onClick.Subscribe(
          [coming, self] {
            coming->OnClose();
            if (self) self->SetActive(false);
          },
          coming);
  obj->SetActive(false);
}

// ---- daily reward -------------------------------------------------------------------------------

Template DayItem() {
  return Template{
      "DayItem", [](GameObject& obj) {
        Engine& engine = obj.engine();
        UiRect(obj).SetSizeDelta({210, 300});
        Fill(&obj, kUnmarked, "ui/day_card");
        obj.AddComponent<Button>();
        auto* item = obj.AddComponent<UIDailyItem>();
        GameObject* selected = Full(engine, "bgSelected", &obj);
        Fill(selected, Color{1.0f, 0.8f, 0.2f, 0.35f}, "ui/day_selected")->raycastTarget = false;
        item->bgSelected = selected;
        item->txtDay = LabelBox(engine, "txtDay", &obj, {0, 115}, {190, 50}, "", 34);
        Image* thumb = Fill(Box(engine, "imgThumb", &obj, {0, 10}, {150, 120}), Color::white());
        thumb->raycastTarget = false;
        // Reward pictures of different shapes keep their proportions inside the 150 x 120 box.
        thumb->preserveAspect = true;
        item->imgThumb = thumb;
        item->txtNumber = LabelBox(engine, "txtNumber", &obj, {0, -105}, {190, 50}, "", 34);
        GameObject* lock = Box(engine, "icLock", &obj, {0, 10}, {80, 80});
        Fill(lock, Color::white(), "icons/lock")->raycastTarget = false;
        item->icLock = lock;
        GameObject* got = Full(engine, "bgGetted", &obj);
        Fill(got, Color{0, 0, 0, 0.5f}, "ui/day_claimed")->raycastTarget = false;
        Fill(Box(engine, "Tick", got, {0, 10}, {100, 100}), kGreen, "icons/tick")->raycastTarget =
            false;
        item->bgGetted = got;
      }};
}

UIDaily* BuildDaily(Engine& engine, GameObject& root, DataManager* data) {
  auto* popup = MakePopup<UIDaily>(engine, root, "Daily");
  const Vector2 size{1720, 700};
  GameObject* panel = Window(engine, &popup->gameObject(), size, "daily.title");
  // Copied in before the first opening; without a data manager the pop-up starts with whatever
  // dailyData holds by default.
  if (data) popup->dailyData = data->catalog.dailyRewards;
  popup->DailyItem = DayItem();
  popup->DailyContent = Box(engine, "DailyContent", panel, {0, 0}, {1600, 320});
  CloseButton(engine, panel, size)->onClick.Subscribe([popup] { popup->OnClose(); }, popup);
  LabelBox(engine, "txtHint", panel, {0, -260}, {1500, 60}, "daily.hint", 36);
  return popup;
}

// ---- spin wheel ---------------------------------------------------------------------------------

Template Sector() {
  return Template{
      "Sector", [](GameObject& obj) {
        Engine& engine = obj.engine();
        // With no size of its own, the sector is a mere pivot at the wheel's centre. Turning it
        // carries the icon round at radius 230 and the value at radius 150, both inside the
        // wheel's radius of 320.
        UiRect(obj).SetSizeDelta({0, 0});
        // Children stand out along the sector's up axis; the sector turns them round.
        Fill(Box(engine, "Icon", &obj, {0, 230}, {80, 80}), Color::white())->raycastTarget = false;
        LabelBox(engine, "Value", &obj, {0, 150}, {160, 60}, "", 44);
      }};
}

PupGacha* BuildGacha(Engine& engine, GameObject& root, DataManager* data) {
  auto* popup = MakePopup<PupGacha>(engine, root, "Gacha");
  const Vector2 size{1500, 1000};
  GameObject* panel = Window(engine, &popup->gameObject(), size, "gacha.title");
  if (data) popup->gachaData = data->catalog.spinRewards;
  GameObject* wheel = Box(engine, "Circle", panel, {-220, -40}, {640, 640});
  Fill(wheel, Color{0.3f, 0.2f, 0.45f, 1}, "ui/wheel_circle")->raycastTarget = false;
  popup->Circle = wheel;
  // A child of the wheel, so the sectors turn with it. The arrow and the turn button are children
  // of the panel and stand still.
  popup->GachaContent = Full(engine, "GachaContent", wheel);
  popup->GachaItem = Sector();
  // The wheel's top edge lies at y = -40 + 320 = 280. The arrow is 90 high around y = 300, so it
  // reaches down to 255 and overlaps the rim. Moving the wheel means moving the arrow and the turn
  // button with it.
  GameObject* arrow = Box(engine, "Arrow", panel, {-220, 300}, {70, 90});
  Fill(arrow, kAccent, "ui/wheel_arrow")->raycastTarget = false;
  popup->Arrow = arrow;
  popup->TurnButton =
      MakeButton(engine, "TurnButton", panel, {-220, -40}, {170, 170}, "gacha.spin_short", kAccent);
  popup->TurnButton->onClick.Subscribe([popup] { popup->OnSpin(); }, popup);
  // The free and the advertisement button share one spot, so only one should show at a time. Both
  // call OnSpin, as the turn button does, and OnSpin itself decides which kind of spin it is.
  popup->btnSpin = MakeButton(engine, "btnSpin", panel, {450, 0}, {420, 120}, "gacha.spin", kGreen);
  popup->btnSpinAds =
      MakeButton(engine, "btnSpinAds", panel, {450, 0}, {420, 120}, "gacha.spin_ads", kBlue);
  popup->btnSpin->onClick.Subscribe([popup] { popup->OnSpin(); }, popup);
  popup->btnSpinAds->onClick.Subscribe([popup] { popup->OnSpin(); }, popup);
  CloseButton(engine, panel, size)->onClick.Subscribe([popup] { popup->OnClose(); }, popup);

  // Stretched over the pop-up and not over the panel, so the dark layer covers the window and
  // everything around it while the card is shown.
  GameObject* reveal = Full(engine, "RewardPanel", &popup->gameObject());
  Fill(reveal, Color{0, 0, 0, 0.7f});
  popup->RewardPanel = reveal;
  GameObject* card = Box(engine, "Reward", reveal, {0, 0}, {600, 600});
  Fill(card, kPanel, "ui/reward_card")->raycastTarget = false;
  popup->Reward = card;
  LabelBox(engine, "txtWon", card, {0, 230}, {520, 80}, "gacha.reward", 56);
  popup->imgThumb = Fill(Box(engine, "imgThumb", card, {0, 40}, {300, 220}), Color::white());
  popup->imgIcon = Fill(Box(engine, "imgIcon", card, {-90, -170}, {80, 80}), Color::white());
  popup->txtValue = LabelBox(engine, "txtValue", card, {60, -170}, {260, 90}, "", 64);
  reveal->SetActive(false);
  return popup;
}

// ---- claims -------------------------------------------------------------------------------------

pupClaim* BuildClaim(Engine& engine, GameObject& root) {
  auto* popup = MakePopup<pupClaim>(engine, root, "Claim");
  const Vector2 size{1000, 840};
  GameObject* panel = Window(engine, &popup->gameObject(), size, "claim.title");
  // A second line below the window's title: the pop-up's txtTitle field points here and not at the
  // panel's own heading.
  popup->txtTitle = LabelBox(engine, "txtReward", panel, {0, 275}, {900, 70}, "", 56);
  popup->imgIcon =
      Fill(Box(engine, "imgIcon", panel, {0, popup->posY}, {200, 200}), Color::white());
  popup->imgIcon->raycastTarget = false;
  Button* ok = MakeButton(engine, "btnOk", panel, {-170, -260}, {300, 110}, "common.ok", kGreen);
  // Child 0 of the button is its label, kept so that the pop-up can change the wording.
  popup->btnText = ok->transform().GetChild(0)->gameObject().GetComponent<Text>();
  ok->onClick.Subscribe([popup] { popup->OnClose(); }, popup);
  popup->btnAds = MakeButton(engine, "btnAds", panel, {170, -260}, {300, 110}, "claim.x3", kBlue);
  popup->btnAds->onClick.Subscribe([popup] { popup->OnWatchX3(); }, popup);
  // Hidden at first, so the tripled reward is offered only when something switches the button on.
  popup->btnAds->gameObject().SetActive(false);
  return popup;
}

void BuildClaimCar(Engine& engine, GameObject& root) {
  GameObject* obj = Full(engine, "ClaimCar", &root);
  Fill(obj, Color{0, 0, 0, 0.6f});
  auto* offer = obj->AddComponent<pupClaimCar>();
  const Vector2 size{1000, 760};
  GameObject* panel = Window(engine, obj, size, "");
  // The window's title, left empty here, serves as the offer's text.
  offer->txtGetCar = panel->transform().GetChild(0)->gameObject().GetComponent<Text>();
  offer->imgCar = Fill(Box(engine, "imgCar", panel, {0, 40}, {520, 300}), Color::white());
  offer->imgCar->raycastTarget = false;
  // The watch and next buttons take the same place, so one replaces the other. They are handed to
  // the offer as fields; only the garage button gets its handler here.
  offer->btnAds =
      MakeButton(engine, "btnAds", panel, {170, -260}, {320, 110}, "claimcar.watch", kBlue);
  offer->btnNext =
      MakeButton(engine, "btnNext", panel, {170, -260}, {320, 110}, "common.next", kGreen);
  MakeButton(engine, "btnGarage", panel, {-170, -260}, {320, 110}, "common.garage", kGrey)
      ->onClick.Subscribe([offer] { offer->OnClose(); }, offer);
  claimCarPanel = offer;
  obj->SetActive(false);
}

}  // namespace

void BuildMenuPopups(Engine& engine, GameObject& uiRoot, UIManager& manager) {
  // May be null; the builders that take it test it before they read the catalog.
  DataManager* data = engine.FindObjectOfType<DataManager>(true);
  // Stays empty when the settings cannot be loaded, and the rating pop-up is then built with an
  // empty store address.
  std::string storeUrl;
  SettingsResult settings = LoadAppSettings(FindAssetsDir() / "settings.json");
  if (settings.settings) storeUrl = settings.settings->gameStoreUrl;

  manager.Setting = BuildSetting(engine, uiRoot);
  manager.Language = BuildLanguage(engine, uiRoot, data);
  manager.Age = BuildAge(engine, uiRoot);
  manager.Rate = BuildRate(engine, uiRoot, storeUrl);
  manager.TextNotify = BuildTextNotify(engine, uiRoot);
  manager.Daily = BuildDaily(engine, uiRoot, data);
  manager.Gacha = BuildGacha(engine, uiRoot, data);
  manager.Claim = BuildClaim(engine, uiRoot);
  BuildComing(engine, uiRoot);
  BuildClaimCar(engine, uiRoot);
  // Placed on the root and not on a pop-up, because the pop-ups are switched off most of the time
  // while the watch has to run its routine whenever the player returns.
  uiRoot.AddComponent<StoreReturnWatch>();
}

// Returns null when the offer has not been built or no longer exists, so callers must test the
// result before filling it in. The object is already active when it is returned.
pupClaimCar* ShowClaimCar(Engine&) {
  pupClaimCar* offer = claimCarPanel.get();
  if (offer) offer->gameObject().SetActive(true);
  return offer;
}
