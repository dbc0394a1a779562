/*
 * Builds the level screens under the UI root and leaves each in its UIManager field, through which
 * it is reached later. The builders share one path: PopupRoot makes a full-screen object carrying
 * the pop-up's component, a panel or banner with its texts and buttons is hung below it, and the
 * parts the component has to change later are stored in its fields. Button handlers only forward
 * to methods of the pop-up, so this code holds layout, captions and wiring while the behaviour
 * stays in the components.
 */
#include "ui/level/level_popups.h"

#include <string>

#include "hud/ui_widgets.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"
#include "ui/level/announcements.h"
#include "ui/level/forward_popup.h"
#include "ui/level/pause_popup.h"
#include "ui/level/result_popups.h"
#include "ui/level/revive_popups.h"
#include "ui/level/select_level.h"
#include "ui/ui_manager.h"

using namespace widgets;

namespace {

// A pop-up's full-screen root (its object name is what the blur rule reads).
template <class T>
T* PopupRoot(Engine& engine, GameObject& uiRoot, const char* name) {
  // The root is a direct child of uiRoot, and the returned component is owned by that object, so
  // callers keep a plain pointer and delete nothing.
  GameObject* root = FullScreen(engine, name, &uiRoot);
  return root->AddComponent<T>();
}

// A "label: amount" line of a result screen; returns the amount's text.
Text* AmountLine(Engine& engine, GameObject* panel, const char* name, float y, const Txt& label) {
  GameObject* line = Box(engine, name, panel, {0, y}, {760, 70});
  Text* caption =
      Label(Box(engine, "Caption", line, {-180, 0}, {400, 70}), label, 40, Style::TextLight());
  caption->alignment = TextAnchor::MiddleLeft;
  // Decoration is taken out of raycasts here and in the builders below, so that a picture does not
  // catch a click or touch meant for something else.
  Fill(Box(engine, "Coin", line, {110, 0}, {50, 50}), Style::Gold(), "coin")->raycastTarget = false;
  Text* amount = Label(Box(engine, "Amount", line, {260, 0}, {240, 70}), "0", 44);
  amount->alignment = TextAnchor::MiddleRight;
  return amount;
}

// ---- announcements and countdown ---------------------------------------------------------------

template <class T>
void Announcement(Engine& engine, GameObject& uiRoot, Ref<PopupBase>& field, const char* name,
                  const Txt& text, Color color) {
  // One builder serves all the announcements: T brings the behaviour, such as hiding the driving
  // controls, while the field is a reference to the common base, so the manager can hold every
  // kind in the same way.
  T* popup = PopupRoot<T>(engine, uiRoot, name);
  // PopIn scales the first child of the pop-up. The banner is the first one added and the text
  // hangs inside it, so both grow together; a child put before the banner would be scaled in its
  // place.
  GameObject* banner = Box(engine, "Banner", &popup->gameObject(), {0, 220}, {1100, 160});
  Fill(banner, Color{0, 0, 0, 0.55f}, "banner")->raycastTarget = false;
  Label(FullScreen(engine, "Text", banner), text, 84, color);
  popup->positionStart = MoveDirection::ParentPosition;
  popup->animationIn = PopupAnim::FadeIn;
  popup->animationOut = PopupAnim::FadeOut;
  field = popup;
}

void BuildCountDown(Engine& engine, GameObject& uiRoot, UIManager& manager) {
  auto* popup = PopupRoot<PupCountDownPlay>(engine, uiRoot, "CountDownPlay");
  // As with the banner, this is the child that PopIn scales, and the number sits inside it so that
  // it pops with the circle at each step.
  GameObject* circle = Box(engine, "Circle", &popup->gameObject(), {0, 60}, {300, 300});
  Fill(circle, Color{0, 0, 0, 0.5f}, "circle")->raycastTarget = false;
  // The "3" is only the text at build time; Count writes the first entry of its steps as soon as
  // the pop-up is enabled.
  popup->txtCount = Label(FullScreen(engine, "txtCount", circle), "3", 180, Style::Gold());
  popup->positionStart = MoveDirection::ParentPosition;
  manager.CountDownPlay = popup;
}

// ---- result screens ----------------------------------------------------------------------------

void BuildComplete(Engine& engine, GameObject& uiRoot, UIManager& manager) {
  auto* popup = PopupRoot<pupComplete>(engine, uiRoot, "Complete");
  GameObject* panel =
      TitledPanel(engine, &popup->gameObject(), {900, 760}, Key("hud.complete_title"));
  popup->stars = StarRow(engine, panel, {0, 210}, 3, 110);
  popup->txtEarning = AmountLine(engine, panel, "Earning", 90, Key("hud.earning"));
  popup->txtTimeReward = AmountLine(engine, panel, "TimeReward", 10, Key("hud.time_reward"));
  popup->txtNetEarning = AmountLine(engine, panel, "NetEarning", -80, Key("hud.net_earning"));
  // The factor is turned into text once, here: a multiplyAds of 2 passes "2" to the caption, and a
  // later change of the field does not alter the button. The handler captures the bare pop-up
  // pointer, which fits because the button hangs below that pop-up's own root.
  popup->btnAdsX2 = MakeButton(engine, "btnAdsX2", panel, {-200, -270}, {340, 110},
                               Key("hud.x_ads", {std::to_string(popup->multiplyAds)}), Style::Ads(),
                               [popup] { popup->OnClickAds(); });
  popup->btnNext = MakeButton(engine, "btnNext", panel, {200, -270}, {340, 110}, Key("hud.next"),
                              Style::Accent(), [popup] { popup->OnNext(); });
  manager.Complete = popup;
}

void BuildFail(Engine& engine, GameObject& uiRoot, UIManager& manager) {
  auto* popup = PopupRoot<pupFail>(engine, uiRoot, "Fail");
  GameObject* panel = TitledPanel(engine, &popup->gameObject(), {900, 700}, Key("hud.fail_title"));
  popup->txtEarning = AmountLine(engine, panel, "Earning", 150, Key("hud.earning"));
  popup->txtTimeReward = AmountLine(engine, panel, "TimeReward", 70, Key("hud.time_reward"));
  popup->txtNetEarning = AmountLine(engine, panel, "NetEarning", -20, Key("hud.net_earning"));
  // The caption follows multiplyAds as on the complete screen. The button is 100 high at -140 and
  // the row below it, also 100 high, is at -260, which leaves a gap of 20.
  popup->btnAdsX2 = MakeButton(engine, "btnAdsX2", panel, {0, -140}, {520, 100},
                               Key("hud.x_ads", {std::to_string(popup->multiplyAds)}), Style::Ads(),
                               [popup] { popup->OnClickX2(); });
  popup->btnHome = MakeButton(engine, "btnHome", panel, {-200, -260}, {340, 100}, Key("hud.home"),
                              Style::Plain(), [popup] { popup->OnHome(); });
  popup->btnReplay = MakeButton(engine, "btnReplay", panel, {200, -260}, {340, 100},
                                Key("hud.replay"), Style::Accent(), [popup] { popup->OnReplay(); });
  manager.Fail = popup;
}

void BuildTimeUp(Engine& engine, GameObject& uiRoot, UIManager& manager) {
  auto* popup = PopupRoot<pupTimeUp>(engine, uiRoot, "TimeUp");
  GameObject* panel =
      TitledPanel(engine, &popup->gameObject(), {900, 700}, Key("hud.timeup_title"));
  popup->txtEarning = AmountLine(engine, panel, "Earning", 150, Key("hud.earning"));
  popup->txtNetEarning = AmountLine(engine, panel, "NetEarning", 70, Key("hud.net_earning"));
  popup->txtAdsEarning = AmountLine(engine, panel, "AdsEarning", -10, Key("hud.ads_earning"));
  // The 3 is written out here, not read from a field as on the complete and fail screens, so this
  // caption has to be kept in step by hand with what OnClickX3 does.
  popup->btnAdsX3 =
      MakeButton(engine, "btnAdsX3", panel, {0, -130}, {520, 100}, Key("hud.x_ads", {"3"}),
                 Style::Ads(), [popup] { popup->OnClickX3(); });
  popup->btnRestart = MakeButton(engine, "btnRestart", panel, {-200, -250}, {340, 100},
                                 Key("hud.replay"), Style::Plain(), [popup] { popup->OnReplay(); });
  popup->btnContinue =
      MakeButton(engine, "btnContinue", panel, {200, -250}, {340, 100}, Key("hud.continue"),
                 Style::Accent(), [popup] { popup->OnContinue(); });
  manager.TimeUp = popup;
}

void BuildRevive(Engine& engine, GameObject& uiRoot, UIManager& manager) {
  auto* popup = PopupRoot<pupReviveAds>(engine, uiRoot, "ReviveAds");
  GameObject* panel =
      TitledPanel(engine, &popup->gameObject(), {820, 640}, Key("hud.revive_title"));
  GameObject* line = Box(engine, "txtFreeChange", panel, {0, 150}, {760, 70});
  // The line has a component of its own, separate from the pop-up's. It shares an object with the
  // label and is given both the locale key and the text, which is why the label starts empty.
  pupRevive* typing = line->AddComponent<pupRevive>();
  typing->localeKey = "hud.revive_line";
  typing->txtFreeChange = Label(line, "", 44, Style::TextLight());
  GameObject* clock = Box(engine, "Clock", panel, {0, 20}, {180, 180});
  Fill(clock, Style::Frame(), "circle")->raycastTarget = false;
  popup->txtTime = Label(FullScreen(engine, "txtTime", clock), "10", 110, Style::Gold());
  // No field keeps this button, so the pop-up has no direct handle on it; the close button is
  // stored because the pop-up has a field for it.
  MakeButton(engine, "btnWatch", panel, {0, -150}, {520, 110}, Key("hud.revive_watch"),
             Style::Ads(), [popup] { popup->WatchAds(); });
  popup->btnClose = MakeButton(engine, "btnClose", panel, {0, -265}, {360, 80},
                               Key("hud.no_thanks"), Style::Plain(), [popup] { popup->OnClose(); });
  manager.ReviveAds = popup;
}

void BuildForward(Engine& engine, GameObject& uiRoot, UIManager& manager) {
  auto* popup = PopupRoot<pupForward>(engine, uiRoot, "Forward");
  GameObject* panel =
      TitledPanel(engine, &popup->gameObject(), {900, 720}, Key("hud.forward_title"));
  MakeButton(engine, "btnTrialCar", panel, {0, 160}, {620, 110}, Key("hud.trial_car"), Style::Ads(),
             [popup] { popup->OnTrialCar(); });
  Button* next = MakeButton(engine, "btnContinue", panel, {0, 30}, {620, 110}, Key("hud.next"),
                            Style::Accent(), [popup] { popup->OnContinue(); });
  // The field takes the button's object, not the button, since pupForward::OnEnable switches the
  // whole object on or off depending on whether the level was completed.
  popup->btnContinue = &next->gameObject();
  MakeButton(engine, "btnReplay", panel, {0, -100}, {620, 100}, Key("hud.replay"), Style::Plain(),
             [popup] { popup->OnReplay(); });
  MakeButton(engine, "btnMenu", panel, {-160, -230}, {300, 100}, Key("hud.levels"), Style::Plain(),
             [popup] { popup->OnMenu(); });
  MakeButton(engine, "btnGarage", panel, {160, -230}, {300, 100}, Key("hud.garage"), Style::Plain(),
             [popup] { popup->OnGarage(); });
  manager.Forward = popup;
}

void BuildPause(Engine& engine, GameObject& uiRoot, UIManager& manager) {
  // This pop-up has no fields for its buttons: they look the same at each opening and only call
  // its handlers.
  auto* popup = PopupRoot<pupPause>(engine, uiRoot, "Pause");
  GameObject* panel = TitledPanel(engine, &popup->gameObject(), {720, 620}, Key("hud.pause_title"));
  MakeButton(engine, "btnContinue", panel, {0, 90}, {520, 110}, Key("hud.resume"), Style::Accent(),
             [popup] { popup->OnContinue(); });
  MakeButton(engine, "btnReplay", panel, {0, -40}, {520, 100}, Key("hud.replay"), Style::Plain(),
             [popup] { popup->OnReplay(); });
  MakeButton(engine, "btnHome", panel, {0, -160}, {520, 100}, Key("hud.home"), Style::Plain(),
             [popup] { popup->OnHome(); });
  manager.Pause = popup;
}

// ---- level select ------------------------------------------------------------------------------

Template LevelItemTemplate() {
  // The template is a name and a recipe, and no tile is made here. The lambda captures nothing and
  // takes the engine from the root it is given, so it can run long after this function has
  // returned, once for each tile.
  return Template{
      "LevelItem", [](GameObject& root) {
        Engine& engine = root.engine();
        UiRect(root).SetSizeDelta({270, 200});
        // Anchor and pivot are both the top middle, so a tile hangs from the top edge of its
        // parent: x 0 is the centre column and lower rows have a more negative y.
        UiRect(root).SetAnchors({0.5f, 1}, {0.5f, 1});
        UiRect(root).SetPivot({0.5f, 1});
        LevelItem* item = root.AddComponent<LevelItem>();
        Image* bg = Fill(&root, Style::Plain(), "tile_gt");
        item->bg = bg;
        Button* button = root.AddComponent<Button>();
        // The button tints the same image that item->bg refers to, so the background has to exist
        // before this line.
        button->targetGraphic = bg;
        item->btnSelectLevel = button;
        item->txtLevel = Label(Box(engine, "txtLevel", &root, {0, 40}, {250, 80}), "1", 64);
        item->txtLevelName = Label(Box(engine, "txtLevelName", &root, {0, -20}, {250, 40}), "", 26,
                                   Style::TextLight());
        item->stars = StarRow(engine, &root, {0, -70}, 3, 44);
        // Locked: the tile dims and a "locked" pill covers its stars.
        GameObject* lock = FullScreen(engine, "locked", &root);
        // Created after the stars, so it lies over them. It is left active, unlike the selected
        // frame further down, so a tile looks locked until its item says otherwise.
        Fill(lock, Color{0, 0, 0, 0.5f})->raycastTarget = false;
        GameObject* pill = Box(engine, "Pill", lock, {0, -70}, {220, 52});
        Fill(pill, Style::Frame(), "round")->raycastTarget = false;
        Fill(Box(engine, "Icon", pill, {-80, 0}, {36, 36}), Style::TextLight(), "lock")
            ->raycastTarget = false;
        Label(Box(engine, "Text", pill, {20, 0}, {160, 44}), Key("hud.locked"), 26);
        item->locked = lock;
        GameObject* frame = FullScreen(engine, "selected", &root);
        // On a stretched rect the size delta is added to the parent's size, so the frame around a
        // tile of 270 by 200 becomes 284 by 214 and shows past its edges.
        UiRect(*frame).SetSizeDelta({14, 14});
        Fill(frame, Color{1, 0.84f, 0.2f, 0.35f}, "selected_frame")->raycastTarget = false;
        frame->SetActive(false);
        item->selected = frame;
      }};
}

void BuildSelectLevel(Engine& engine, GameObject& uiRoot, UIManager& manager) {
  auto* popup = PopupRoot<pupSelectLevel>(engine, uiRoot, "Level");
  GameObject* panel =
      TitledPanel(engine, &popup->gameObject(), {1700, 960}, Key("hud.select_title"));

  GameObject* tabs = Box(engine, "tabModes", panel, {0, 330}, {900, 90});
  const char* tabKeys[] = {"hud.tab_gt_stunt", "hud.tab_torvolt"};
  // k counts from 1 because it is also the number handed to showTab; only the key lookup subtracts
  // one. The centres fall at (1 - 1.5) * 440 = -220 and (2 - 1.5) * 440 = 220, which leaves 20
  // between tabs 420 wide.
  for (int k = 1; k <= 2; ++k) {
    GameObject* tab =
        Box(engine, "Tab" + std::to_string(k), tabs, {(k - 1.5f) * 440, 0}, {420, 90});
    Button* button = tab->AddComponent<Button>();
    Image* image = Fill(FullScreen(engine, "Image", tab), Color::white(), "tab");
    button->targetGraphic = image;
    // Both tabs start in the not-active colour, so neither is marked as chosen by the build
    // itself.
    Label(FullScreen(engine, "Text", tab), Tr(tabKeys[k - 1]), 40, popup->ColorTextNotActive);
    // k is captured by value, so each tab keeps its own number after the loop has moved on.
    button->onClick.Subscribe([popup, k] { popup->showTab(k); }, button);
  }
  popup->tabModes = tabs;

  popup->txtMode = Label(Box(engine, "txtMode", panel, {0, 250}, {900, 60}), "", 40);

  GameObject* content = Box(engine, "tabContent", panel, {0, -70}, {1600, 560});
  popup->tabContent = content;
  GameObject* view = FullScreen(engine, "Viewport", content);
  view->AddComponent<RectMask2D>();
  // This fill is not taken out of raycasts as the decorations are, so a drag that begins between
  // two tiles can still reach the scroll view.
  Fill(view, Color{0, 0, 0, 0.2f});
  GameObject* grid = CreateUiObject(engine, "levelContent", view);
  RectTransform& gridRect = UiRect(*grid);
  // The grid spans the viewport's width and hangs from its top edge, so a width delta of 0 means
  // exactly as wide as the viewport.
  gridRect.SetAnchors({0, 1}, {1, 1});
  gridRect.SetPivot({0.5f, 1});
  // Room for three rows and a margin: a cell height of 220 would give 3 * 220 + 20 = 680, more
  // than the 560 of the viewport, so the list would scroll. A fourth row needs a larger height
  // here.
  gridRect.SetSizeDelta({0, 3 * popup->cellSize.y + 20});
  gridRect.SetAnchoredPosition({0, -10});
  ScrollRect* scroll = view->AddComponent<ScrollRect>();
  // gridRect is a reference to the grid's own component, not a local copy, so the address stays
  // valid as long as the grid exists.
  scroll->content = &gridRect;
  scroll->horizontal = false;
  popup->levelContent = grid;
  popup->levelItem = LevelItemTemplate();

  popup->btnPlay = MakeButton(engine, "btnPlay", panel, {520, -410}, {380, 100}, Key("hud.play"),
                              Style::Accent(), [popup] { popup->OnPlay(); });
  MakeButton(engine, "btnGarage", panel, {-520, -410}, {380, 100}, Key("hud.garage"),
             Style::Plain(), [popup] { popup->OnGarage(); });
  MakeButton(engine, "btnSetting", panel, {0, -410}, {300, 100}, Key("hud.settings"),
             Style::Plain(), [popup] { popup->SettingClick(); });
  manager.Level = popup;
}

}  // namespace

void BuildLevelPopups(Engine& engine, GameObject& uiRoot, UIManager& manager) {
  // The scope lives until the function returns and so spans all the builders below.
  Engine::ConstructionScope scope(engine);
  // The order of these calls is the order of the roots under uiRoot, from the level select to the
  // pause screen, so moving one changes which screen lies over another.
  BuildSelectLevel(engine, uiRoot, manager);
  BuildCountDown(engine, uiRoot, manager);
  Announcement<PupACheckPoint>(engine, uiRoot, manager.CheckPoint, "ACheckPoint",
                               Key("hud.checkpoint"), Style::TextLight());
  Announcement<PupAPerfectLand>(engine, uiRoot, manager.PerfectLand, "APerfectLand",
                                Key("hud.perfect_land"), Style::Gold());
  Announcement<PupAWOW>(engine, uiRoot, manager.Awow, "AWOW", Key("hud.wow"), Style::Gold());
  Announcement<PupAMissionCompleted>(engine, uiRoot, manager.MissionCompleted, "AMissionCompleted",
                                     Key("hud.mission_completed"), Style::Gold());
  Announcement<PupAMissionFailed>(engine, uiRoot, manager.MissionFailed, "AMissionFailed",
                                  Key("hud.mission_failed"), Color{1, 0.35f, 0.3f, 1});
  BuildRevive(engine, uiRoot, manager);
  BuildComplete(engine, uiRoot, manager);
  BuildFail(engine, uiRoot, manager);
  BuildTimeUp(engine, uiRoot, manager);
  BuildForward(engine, uiRoot, manager);
  BuildPause(engine, uiRoot, manager);
}
